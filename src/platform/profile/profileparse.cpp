#include "platform/profile/profileparse.h"

#include "platform/values/codepage.h"

#include <algorithm>
#include <cstring>

namespace platform::profile::parse {
namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool isLead(char c) { return codepage::isLeadByte(static_cast<unsigned char>(c)); }

// Position of the last "]" that is not the second byte of a two-byte character, or -1.
qsizetype lastClosingBracket(QByteArrayView v) {
    qsizetype last = -1;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == ']')
            last = i;
        else if (isLead(v[i]))
            ++i;
    }
    return last;
}

// Where a new key goes: after the section's last line that is not blank, so blank lines before
// the next header stay where they are.
std::size_t insertionPoint(const std::vector<Line>& lines, std::size_t begin, std::size_t end) {
    while (end > begin && lines[end - 1].kind == Line::Blank)
        --end;
    return end;
}

// Line indices of a section: [begin, end) after its header; header is the header's index or
// npos for the lines before the first header.
struct Range {
    std::size_t header, begin, end;
};
constexpr std::size_t npos = std::size_t(-1);

std::optional<Range> findSection(const std::vector<Line>& lines, QByteArrayView section) {
    const QByteArrayView want = trimBlanks(cutAtNul(section));
    std::size_t i = 0;
    std::size_t header = npos;
    if (!want.isEmpty()) {
        for (; i < lines.size(); ++i)
            if (lines[i].kind == Line::Header && !lines[i].name.isEmpty() &&
                namesEqual(lines[i].name, want))
                break;
        if (i == lines.size())
            return std::nullopt;
        header = i++;
    }
    std::size_t begin = i;
    while (i < lines.size() && lines[i].kind != Line::Header)
        ++i;
    return Range{header, begin, i};
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, const Range& r,
                                   QByteArrayView key) {
    const QByteArrayView want = trimBlanks(cutAtNul(key));
    for (std::size_t i = r.begin; i < r.end; ++i)
        if (lines[i].kind == Line::Entry && namesEqual(lines[i].name, want))
            return i;
    return std::nullopt;
}

QByteArray entryLine(QByteArrayView key, QByteArrayView value) {
    QByteArray l;
    l.reserve(key.size() + value.size() + 3);
    l.append(key).append('=').append(value).append("\r\n");
    return l;
}

} // namespace

QByteArrayView trimBlanks(QByteArrayView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

QByteArrayView trimTrailingBlanks(QByteArrayView v) {
    qsizetype e = v.size();
    while (e > 0 && isBlank(v[e - 1]))
        --e;
    return v.first(e);
}

QByteArrayView cutAtNul(QByteArrayView v) {
    const void* nul = v.isEmpty() ? nullptr : std::memchr(v.data(), '\0', size_t(v.size()));
    return nul ? v.first(static_cast<const char*>(nul) - v.data()) : v;
}

QByteArrayView unquote(QByteArrayView v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.sliced(1, v.size() - 2);
    return v;
}

// Case-blind for ASCII letters only: the second byte of a two-byte character may look like an
// ASCII letter (0x83 0x41 and 0x83 0x61 are different kana) and must match exactly.
bool namesEqual(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (isLead(a[i]) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

Line classify(QByteArrayView text, QByteArrayView ending) {
    Line line;
    line.text = text;
    line.ending = ending;
    const QByteArrayView t = trimBlanks(text);
    if (t.isEmpty())
        return line;
    if (t.front() == '[') {
        if (qsizetype close = lastClosingBracket(t); close > 0) {
            line.kind = Line::Header;
            line.name = trimBlanks(cutAtNul(t.sliced(1, close - 1)));
            return line;
        }
        // No "]": an ordinary line of the section before it.
    }
    // "=" is below the trail bytes of two-byte characters, so a plain search is safe.
    const void* eq = std::memchr(t.data(), '=', size_t(t.size()));
    if (!eq) {
        line.kind = t.front() == ';' ? Line::Comment : Line::Bare;
        return line;
    }
    const qsizetype at = static_cast<const char*>(eq) - t.data();
    line.kind = Line::Entry;
    line.commented = t.front() == ';';
    line.name = trimBlanks(cutAtNul(t.first(at)));
    line.value = trimBlanks(cutAtNul(t.sliced(at + 1)));
    return line;
}

bool Scanner::next(QByteArrayView& text, QByteArrayView& ending) {
    const qsizetype size = m_all.size();
    if (m_pos >= size)
        return false;
    const char* base = m_all.data();
    // The next CR and LF are remembered until passed, so each byte is searched once.
    auto seek = [&](qsizetype& next, char c) {
        if (next < m_pos) {
            const void* hit = std::memchr(base + m_pos, c, size_t(size - m_pos));
            next = hit ? static_cast<const char*>(hit) - base : size;
        }
    };
    seek(m_nextLf, '\n');
    seek(m_nextCr, '\r');
    qsizetype textEnd, lineEnd;
    if (m_nextCr < m_nextLf) {
        // A CR ends the line: alone, or as the CR of CR LF.
        textEnd = m_nextCr;
        lineEnd = (textEnd + 1 == m_nextLf && m_nextLf < size) ? m_nextLf + 1 : textEnd + 1;
    } else {
        textEnd = m_nextLf;
        lineEnd = std::min(m_nextLf + 1, size);
    }
    text = m_all.sliced(m_pos, textEnd - m_pos);
    ending = m_all.sliced(textEnd, lineEnd - textEnd);
    m_pos = lineEnd;
    return true;
}

bool Scanner::next(Line& line) {
    QByteArrayView text, ending;
    if (!next(text, ending))
        return false;
    line = classify(text, ending);
    return true;
}

std::optional<QByteArrayView> findValue(QByteArrayView all, QByteArrayView section,
                                        QByteArrayView key) {
    const QByteArrayView want = trimBlanks(cutAtNul(key));
    std::optional<QByteArrayView> value;
    forEachLineOfSection(all, section, [&](const Line& line) {
        if (line.kind == Line::Entry && namesEqual(line.name, want)) {
            value = unquote(line.value);
            return false;
        }
        return true;
    });
    return value;
}

void ListWriter::put(QByteArrayView v) {
    if (m_total < m_size) {
        const std::uint64_t room = m_size - m_total;
        std::memcpy(m_buffer + m_total, v.data(), size_t(std::min<std::uint64_t>(room, v.size())));
    }
    m_total += v.size();
}

void ListWriter::add(QByteArrayView a, QByteArrayView b, QByteArrayView c) {
    if (!a.isEmpty())
        put(a);
    if (!b.isEmpty())
        put(b);
    if (!c.isEmpty())
        put(c);
    put(QByteArrayView("\0", 1));
}

std::uint32_t ListWriter::finish() {
    if (m_size == 0)
        return 0;
    if (m_size == 1) {
        m_buffer[0] = '\0';
        return 0;
    }
    if (m_total + 1 <= m_size) {
        m_buffer[m_total] = '\0';
        if (m_total == 0)
            m_buffer[1] = '\0';
        return std::uint32_t(m_total);
    }
    m_buffer[m_size - 2] = '\0';
    m_buffer[m_size - 1] = '\0';
    return m_size - 2;
}

std::vector<Line> splitLines(QByteArrayView all) {
    std::vector<Line> lines;
    Scanner s(all);
    Line line;
    while (s.next(line))
        lines.push_back(line);
    return lines;
}

std::optional<Edit> setValue(const std::vector<Line>& lines, QByteArrayView section,
                             QByteArrayView key, QByteArrayView value) {
    const QByteArrayView name = trimBlanks(cutAtNul(section));
    const QByteArrayView k = trimBlanks(cutAtNul(key));
    const QByteArrayView v = cutAtNul(value);
    const std::optional<Range> r = findSection(lines, name);
    if (!r) {
        Edit e{lines.size(), lines.size(), {}};
        if (!lines.empty() && lines.back().ending.isEmpty())
            e.replacement = "\r\n";
        e.replacement.append('[').append(name).append("]\r\n").append(entryLine(k, v));
        return e;
    }
    if (std::optional<std::size_t> at = findKey(lines, *r, k)) {
        const Line& l = lines[*at];
        // The key keeps its spelling; a line end missing at the file's end is added.
        QByteArray text;
        text.append(l.name).append('=').append(v);
        text.append(l.ending.isEmpty() ? QByteArrayView("\r\n") : l.ending);
        if (QByteArrayView(text) == QByteArrayView(l.text.data(), l.text.size() + l.ending.size()))
            return std::nullopt;
        return Edit{*at, *at + 1, text};
    }
    const std::size_t at = insertionPoint(lines, r->begin, r->end);
    Edit e{at, at, {}};
    if (at > 0 && lines[at - 1].ending.isEmpty())
        e.replacement = "\r\n";
    e.replacement.append(entryLine(k, v));
    return e;
}

std::optional<Edit> removeKey(const std::vector<Line>& lines, QByteArrayView section,
                              QByteArrayView key) {
    const std::optional<Range> r = findSection(lines, section);
    if (!r)
        return std::nullopt;
    const std::optional<std::size_t> at = findKey(lines, *r, key);
    if (!at)
        return std::nullopt;
    return Edit{*at, *at + 1, {}};
}

std::optional<Edit> removeSection(const std::vector<Line>& lines, QByteArrayView section) {
    const std::optional<Range> r = findSection(lines, section);
    if (!r || (r->header == npos && r->begin == r->end))
        return std::nullopt;
    return Edit{r->header == npos ? r->begin : r->header, r->end, {}};
}

} // namespace platform::profile::parse
