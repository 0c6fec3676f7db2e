#include "platform/profile/profile.h"

#include "platform/profile/profilefile.h"
#include "platform/profile/profileparse.h"
#include "platform/values/codepage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::profile {
namespace {

using namespace parse;

// A file's bytes as the line rules see them. A UTF-16LE file is matched through its lines in
// code page 932, but every line a write does not touch goes back in its own UTF-16 units.
struct Contents {
    QByteArray raw;
    bool utf16 = false;
    QByteArray ansi;                 // UTF-16 files: the lines in code page 932
    std::vector<qsizetype> rawStart; // UTF-16 files: where each line starts in raw, then the end

    QByteArrayView text() const { return utf16 ? QByteArrayView(ansi) : QByteArrayView(raw); }
};

constexpr char kUtf16Bom[] = "\xFF\xFE";

bool startsUtf16(QByteArrayView raw) { return raw.startsWith(QByteArrayView(kUtf16Bom, 2)); }

QByteArray utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Splits the UTF-16 text into lines by the same rule as the scanner, so that the lines of the
// converted text are the lines of the file, one for one.
void decodeUtf16(Contents& c) {
    const qsizetype units = (c.raw.size() - 2) / 2;
    auto unit = [&](qsizetype i) {
        char16_t u;
        std::memcpy(&u, c.raw.constData() + 2 + 2 * i, 2);
        return u;
    };
    qsizetype begin = 0;
    while (begin < units) {
        qsizetype end = begin;
        while (end < units && unit(end) != u'\r' && unit(end) != u'\n')
            ++end;
        if (end < units)
            end += (unit(end) == u'\r' && end + 1 < units && unit(end + 1) == u'\n') ? 2 : 1;
        QString line(end - begin, Qt::Uninitialized);
        std::memcpy(line.data(), c.raw.constData() + 2 + 2 * begin, size_t(end - begin) * 2);
        c.rawStart.push_back(2 + 2 * begin);
        c.ansi += codepage::toAnsi(line);
        begin = end;
    }
    // An odd last byte is no unit: it stays at the very end, behind anything a write appends.
    c.rawStart.push_back(2 + 2 * units);
}

Contents fromBytes(QByteArray raw) {
    Contents c;
    c.raw = std::move(raw);
    if (startsUtf16(c.raw)) {
        c.utf16 = true;
        decodeUtf16(c);
    }
    return c;
}

// A file that cannot be read reads as a missing one: the caller gets its defaults.
Contents load(const QString& fileName) {
    QByteArray raw;
    if (file::read(fileName, raw) != file::ReadResult::Read)
        raw.clear();
    return fromBytes(std::move(raw));
}

QByteArray applyEdit(const Contents& c, const std::vector<Line>& lines, const Edit& e) {
    auto start = [&](std::size_t i) -> qsizetype {
        if (c.utf16)
            return c.rawStart[i];
        return i < lines.size() ? lines[i].text.data() - c.raw.constData() : c.raw.size();
    };
    const QByteArray replacement =
        c.utf16 ? utf16Bytes(codepage::fromAnsi(e.replacement)) : e.replacement;
    QByteArray out;
    const qsizetype head = start(e.first), tail = start(e.end);
    out.reserve(head + replacement.size() + c.raw.size() - tail);
    out.append(QByteArrayView(c.raw).first(head)).append(replacement);
    out.append(QByteArrayView(c.raw).sliced(tail));
    return out;
}

bool holdsLineBreak(QByteArrayView v) {
    v = cutAtNul(v);
    return v.contains('\r') || v.contains('\n');
}

// Whether the lines a write makes read back as the names they were written for. A key holding
// "=" would be another key, one like "[x]" a header, and a section name ending in a lead byte
// would lose its "]" to that byte: such a write would change other sections' contents.
bool readsBack(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    const QByteArrayView s = trimBlanks(cutAtNul(section));
    if (!s.isEmpty()) {
        const QByteArray header = '[' + s.toByteArray() + ']';
        const Line h = classify(header, "\r\n");
        if (h.kind != Line::Header || h.name != s)
            return false;
    }
    const QByteArrayView k = trimBlanks(cutAtNul(key));
    const QByteArray entry = k.toByteArray() + '=' + cutAtNul(value).toByteArray();
    const Line e = classify(entry, "\r\n");
    return e.kind == Line::Entry && e.name == k;
}

// The name a line gives to the key lists.
QByteArrayView listedName(const Line& line) {
    return line.kind == Line::Entry ? line.name : trimBlanks(cutAtNul(line.text));
}

std::uint32_t copyString(QByteArrayView v, char* buffer, std::uint32_t size) {
    const std::uint32_t n = std::min<std::uint32_t>(std::uint32_t(v.size()), size - 1);
    if (n > 0)
        std::memcpy(buffer, v.data(), n);
    buffer[n] = '\0';
    return n;
}

void listSectionNames(QByteArrayView all, ListWriter& list) {
    Scanner s(all);
    QByteArrayView text, ending;
    while (s.next(text, ending)) {
        if (!mayBeHeader(text))
            continue;
        const Line line = classify(text, ending);
        if (line.kind == Line::Header && !line.name.isEmpty())
            list.add(line.name);
    }
}

} // namespace

std::uint32_t getPrivateProfileInt(const QByteArray& section, const QByteArray& key,
                                   std::int32_t defaultValue, const QString& fileName) {
    const Contents c = load(fileName);
    std::optional<QByteArrayView> v = findValue(c.text(), section, key);
    if (!v || v->isEmpty())
        return static_cast<std::uint32_t>(defaultValue);

    QByteArrayView t = *v;
    while (!t.isEmpty() && isBlank(t.front()))
        t = t.sliced(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t = t.sliced(1);
    }
    std::uint32_t base = 10;
    if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t = t.sliced(2);
    }
    std::uint32_t n = 0;
    for (char ch : t) {
        std::uint32_t d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            break;
        n = n * base + d; // wraps modulo 2^32
    }
    return negative ? 0u - n : n;
}

std::uint32_t getPrivateProfileString(const std::optional<QByteArray>& section,
                                      const std::optional<QByteArray>& key,
                                      const QByteArray& defaultValue, char* buffer,
                                      std::uint32_t size, const QString& fileName) {
    if (size == 0)
        return 0;
    const Contents c = load(fileName);
    if (!section || !key) {
        ListWriter list(buffer, size);
        if (!section) {
            listSectionNames(c.text(), list);
        } else {
            forEachLineOfSection(c.text(), *section, [&](const Line& line) {
                if (line.listed())
                    list.add(listedName(line));
                return true;
            });
        }
        return list.finish();
    }
    std::optional<QByteArrayView> v = findValue(c.text(), *section, *key);
    return copyString(v ? *v : trimTrailingBlanks(cutAtNul(defaultValue)), buffer, size);
}

std::uint32_t getPrivateProfileSection(const QByteArray& section, char* buffer, std::uint32_t size,
                                       const QString& fileName) {
    const Contents c = load(fileName);
    ListWriter list(buffer, size);
    forEachLineOfSection(c.text(), section, [&](const Line& line) {
        if (line.kind == Line::Entry && !line.commented)
            list.add(line.name, "=", line.value);
        else if (line.kind == Line::Bare)
            list.add(listedName(line));
        return true;
    });
    return list.finish();
}

std::uint32_t getPrivateProfileSectionNames(char* buffer, std::uint32_t size,
                                            const QString& fileName) {
    const Contents c = load(fileName);
    ListWriter list(buffer, size);
    listSectionNames(c.text(), list);
    return list.finish();
}

bool writePrivateProfileString(const std::optional<QByteArray>& section,
                               const std::optional<QByteArray>& key,
                               const std::optional<QByteArray>& value, const QString& fileName) {
    if (!section)
        return false;
    if (holdsLineBreak(*section) || (key && holdsLineBreak(*key)) ||
        (value && holdsLineBreak(*value)))
        return false;
    const bool setting = key && value;
    if (setting && !readsBack(*section, *key, *value))
        return false;
    return file::update(fileName, setting, [&](QByteArrayView current, bool) -> file::Outcome {
        const Contents c = fromBytes(current.toByteArray());
        const std::vector<Line> lines = splitLines(c.text());
        std::optional<Edit> e = !key     ? removeSection(lines, *section)
                                : !value ? removeKey(lines, *section, *key)
                                         : parse::setValue(lines, *section, *key, *value);
        if (!e)
            return {};
        // A UTF-16 file holds the new lines as characters: bytes that are no character of the
        // code page, or another code of one, would read back as another name or value.
        if (c.utf16 && codepage::toAnsi(codepage::fromAnsi(e->replacement)) != e->replacement)
            return {file::Outcome::Refuse, {}};
        QByteArray out = applyEdit(c, lines, *e);
        // FF FE is no code page text; at the start of the file it would make it read as UTF-16.
        if (!c.utf16 && startsUtf16(out))
            return {file::Outcome::Refuse, {}};
        return {file::Outcome::Write, std::move(out)};
    });
}

} // namespace platform::profile
