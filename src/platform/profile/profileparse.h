#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

// The line rules of profile files, on byte views of code page 932 text; nothing here copies a
// line. Used by platform/profile and its tests.
//
// A line ends at CR LF, LF or a lone CR; the ending is kept with the line. A line whose first
// non-blank byte is "[" and which holds a "]" is a section header whose name runs to its last
// "]"; a line with "=" is an entry (key, value); a line starting with ";" is a comment, though an
// entry behind ";" is still found by a lookup. Lines before the first header form the section
// named "". Blanks are space, tab, 0B, 0C and 1A.
namespace platform::profile::parse {

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\x0B' || c == '\x0C' || c == '\x1A';
}
QByteArrayView trimBlanks(QByteArrayView v);
QByteArrayView trimTrailingBlanks(QByteArrayView v);
// Up to the first NUL: names and values reach the file as C strings.
QByteArrayView cutAtNul(QByteArrayView v);
// One pair of the same quote (" or ') around the whole value is dropped.
QByteArrayView unquote(QByteArrayView v);
// ASCII letters match without regard to case; two-byte characters match exactly.
bool namesEqual(QByteArrayView a, QByteArrayView b);

struct Line {
    enum Kind : std::uint8_t { Blank, Comment, Bare, Header, Entry };
    QByteArrayView text;   // without its ending
    QByteArrayView ending; // "\r\n", "\n", "\r" or empty for a last line without one
    Kind kind = Blank;
    bool commented = false; // an Entry whose key starts with ";"
    QByteArrayView name;    // Header: section name; Entry: key; both trimmed, cut at NUL
    QByteArrayView value;   // Entry: trimmed, cut at NUL, quotes kept
    // Listed by the section and key lists: entries and bare lines, not comments or blanks.
    bool listed() const { return (kind == Entry && !commented) || kind == Bare; }
};

Line classify(QByteArrayView text, QByteArrayView ending);

// Walks the lines of a file's bytes one by one.
class Scanner {
public:
    explicit Scanner(QByteArrayView all) : m_all(all) {}
    bool next(Line& line);
    // The next line's text and ending, unclassified.
    bool next(QByteArrayView& text, QByteArrayView& ending);
    // Offset of the next line's first byte.
    qsizetype offset() const { return m_pos; }

private:
    QByteArrayView m_all;
    qsizetype m_pos = 0;
    qsizetype m_nextLf = -1; // position of the next LF at or after m_pos, or size when none
    qsizetype m_nextCr = -1; // the same for CR
};

// Whether the line could be a header: its first non-blank byte is "[". Lets a search skip the
// lines of other sections without taking them apart.
inline bool mayBeHeader(QByteArrayView text) {
    for (char c : text)
        if (!isBlank(c))
            return c == '[';
    return false;
}

// The first section named section ("" = the lines before the first header). Calls f(line) for
// each line of it after its header and returns whether the section exists; the lines before
// the first header always form a section. f returns false to stop early.
template <typename F> bool forEachLineOfSection(QByteArrayView all, QByteArrayView section, F f) {
    const QByteArrayView want = trimBlanks(cutAtNul(section));
    Scanner s(all);
    QByteArrayView text, ending;
    bool inside = want.isEmpty();
    bool found = inside;
    while (s.next(text, ending)) {
        if (!inside && !mayBeHeader(text))
            continue;
        const Line line = classify(text, ending);
        if (line.kind == Line::Header) {
            if (inside)
                return true;
            if (!found && !line.name.isEmpty() && namesEqual(line.name, want)) {
                inside = found = true;
            }
            continue;
        }
        if (inside && !f(line))
            return true;
    }
    return found;
}

// The value of key in section, unquoted; nullopt when the section or key is missing.
std::optional<QByteArrayView> findValue(QByteArrayView all, QByteArrayView section,
                                        QByteArrayView key);

// Writes NUL-ended items and the closing NUL into a caller's buffer of size bytes. A list too
// long is cut to size - 2 bytes and still ends with two NULs; nothing is written past size.
class ListWriter {
public:
    ListWriter(char* buffer, std::uint32_t size) : m_buffer(buffer), m_size(size) {}
    void add(QByteArrayView a, QByteArrayView b = {}, QByteArrayView c = {});
    // Ends the list; returns the bytes written without the final NUL.
    std::uint32_t finish();

private:
    void put(QByteArrayView v);
    char* m_buffer;
    std::uint32_t m_size;
    std::uint64_t m_total = 0; // bytes the whole list needs without its final NUL
};

// A whole file's lines, for writing.
std::vector<Line> splitLines(QByteArrayView all);

// A change to a file: the lines [first, end) give way to replacement (code page 932 bytes,
// line endings included).
struct Edit {
    std::size_t first = 0;
    std::size_t end = 0;
    QByteArray replacement;
};

// What each write does to the lines; nullopt when the file stays as it is.
std::optional<Edit> setValue(const std::vector<Line>& lines, QByteArrayView section,
                             QByteArrayView key, QByteArrayView value);
std::optional<Edit> removeKey(const std::vector<Line>& lines, QByteArrayView section,
                              QByteArrayView key);
std::optional<Edit> removeSection(const std::vector<Line>& lines, QByteArrayView section);

} // namespace platform::profile::parse
