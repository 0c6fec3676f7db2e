/*
 * Reads and edits settings files made of [section] headers and key=value lines, working on bytes
 * and minding two-byte characters. Each public call loads the whole file into a fresh Document, so
 * nothing is cached between calls. classify() derives names and values for the searches, while the
 * text and line end of each line are kept, so that untouched lines can be written back as they
 * were. The getters ignore a failed load and answer from an empty document; the writer gives up on
 * one.
 */
#include "platform/profile.h"

#include "platform/codepage.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::profile {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a copy, so the result may outlive the view. Input of blanks alone comes back empty,
// since the second loop stops at b.
QByteArray trimBlanks(QByteArrayView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b).toByteArray();
}

// Independent of the C locale: bytes outside A to Z, including those from 0x80 up, come back
// unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Case-blind for ASCII letters only: the second byte of a two-byte character may look like an
// ASCII letter (0x83 0x41 and 0x83 0x61 are different kana) and must match exactly.
bool namesEqual(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The pair is compared exactly and skipped as a unit. A lead byte at the very end has no
        // partner and is compared as a single byte.
        if (codepage::isLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// Position of the first c outside two-byte characters, or -1.
qsizetype findSingleByte(QByteArrayView v, char c) {
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == c)
            return i;
        // Skips the second byte, which may have the value of c: in 0x83 0x5D the 0x5D is not a
        // ']'.
        if (codepage::isLeadByte(static_cast<unsigned char>(v[i])))
            ++i;
    }
    return -1;
}

QByteArray cutAtNul(QByteArray v) {
    qsizetype n = v.indexOf('\0');
    if (n >= 0)
        v.truncate(n);
    return v;
}

// Takes off one pair of equal quotes; mismatched ones stay. The size check keeps a lone quote from
// counting as both ends.
QByteArray unquote(QByteArray v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// save() writes text and ending only. The other fields are derived from text, so a changed line
// has to be rebuilt through classify() to keep them in step.
struct Line {
    enum Kind { Other, Header, Entry };
    QByteArray text;   // without its line end
    QByteArray ending; // "\r\n", "\n" or "" for a last line without one
    Kind kind = Other;
    QByteArray name;  // section name (Header) or key (Entry), trimmed
    QByteArray value; // Entry: trimmed, quotes kept
};

Line classify(QByteArray text, QByteArray ending) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    QByteArray t = trimBlanks(line.text);
    // Blank lines and comments stay Other, but remain in the document so that saving keeps them.
    if (t.isEmpty() || t.front() == ';')
        return line;
    if (t.front() == '[') {
        QByteArrayView inner = QByteArrayView(t).sliced(1);
        // Anything after the bracket is ignored, and a missing bracket is tolerated: "[main] x"
        // and "[main" both name main.
        qsizetype close = findSingleByte(inner, ']');
        line.kind = Line::Header;
        line.name = cutAtNul(trimBlanks(close >= 0 ? inner.first(close) : inner));
        return line;
    }
    // The first '=' splits the line, so "a=b=c" is key a with value "b=c". A plain byte search is
    // enough where second bytes start at 0x40, as in Shift-JIS, because '=' is 0x3D.
    qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return line;
    line.kind = Line::Entry;
    line.name = cutAtNul(trimBlanks(QByteArrayView(t).first(eq)));
    line.value = cutAtNul(trimBlanks(QByteArrayView(t).sliced(eq + 1)));
    return line;
}

// The file as lines in file order. The find methods return indexes into m_lines, which go stale
// once a line is inserted or erased.
class Document {
public:
    // False when the file exists but cannot be read.
    bool load(const QString& fileName) {
        QFile f(fileName);
        // A missing file counts as an empty document, which lets the first write create it.
        if (!f.exists())
            return true;
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QByteArray all = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return false;
        qsizetype pos = 0;
        while (pos < all.size()) {
            qsizetype nl = all.indexOf('\n', pos);
            qsizetype end = nl < 0 ? all.size() : nl;
            // A CR before the LF belongs to the line end. For "a=1\r\n" at pos 0, nl and end are 4
            // and textEnd is 3, so text is "a=1" and ending has two bytes.
            qsizetype textEnd = (end > pos && all[end - 1] == '\r') ? end - 1 : end;
            QByteArray ending = all.mid(textEnd, (nl < 0 ? end : nl + 1) - textEnd);
            m_lines.push_back(classify(all.mid(pos, textEnd - pos), std::move(ending)));
            pos = nl < 0 ? all.size() : nl + 1;
        }
        return true;
    }

    bool save(const QString& fileName) const {
        // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed
        // write makes commit() return false and leaves the old file, so the single writes need no
        // check.
        QSaveFile f(fileName);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        for (const Line& l : m_lines) {
            f.write(l.text);
            f.write(l.ending);
        }
        return f.commit();
    }

    // Index of the first header named section, or -1.
    qsizetype findSection(QByteArrayView section) const {
        QByteArray want = trimBlanks(section);
        for (size_t i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].kind == Line::Header && namesEqual(m_lines[i].name, want))
                return qsizetype(i);
        return -1;
    }

    // One past the last line of the section whose header is at index header.
    qsizetype sectionEnd(qsizetype header) const {
        qsizetype i = header + 1;
        while (i < qsizetype(m_lines.size()) && m_lines[i].kind != Line::Header)
            ++i;
        return i;
    }

    // Takes the -1 of findSection() as well, so callers can chain the two. An empty key matches
    // nothing; of duplicate keys the first wins.
    qsizetype findKey(qsizetype header, QByteArrayView key) const {
        QByteArray want = trimBlanks(key);
        if (header < 0 || want.isEmpty())
            return -1;
        for (qsizetype i = header + 1, end = sectionEnd(header); i < end; ++i)
            if (m_lines[i].kind == Line::Entry && namesEqual(m_lines[i].name, want))
                return i;
        return -1;
    }

    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const {
        qsizetype k = findKey(findSection(section), key);
        if (k < 0)
            return std::nullopt;
        // Quotes come off only here; sectionItems() returns them as stored.
        return unquote(m_lines[k].value);
    }

    std::vector<QByteArray> sectionItems(QByteArrayView section) const {
        std::vector<QByteArray> items;
        qsizetype h = findSection(section);
        if (h < 0)
            return items;
        for (qsizetype i = h + 1, end = sectionEnd(h); i < end; ++i) {
            const Line& l = m_lines[i];
            // Rebuilt from the trimmed parts, so " a = 1" is listed as "a=1". Lines without '='
            // are listed too, comments are not.
            if (l.kind == Line::Entry)
                items.push_back(l.name + '=' + l.value);
            else if (QByteArray t = cutAtNul(trimBlanks(l.text)); !t.isEmpty() && t.front() != ';')
                items.push_back(t);
        }
        return items;
    }

    // A repeated section is listed each time it occurs, although findSection() reaches only the
    // first.
    std::vector<QByteArray> sectionNames() const {
        std::vector<QByteArray> names;
        for (const Line& l : m_lines)
            if (l.kind == Line::Header)
                names.push_back(l.name);
        return names;
    }

    void setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
        qsizetype h = findSection(section);
        if (h < 0) {
            endLastLine();
            m_lines.push_back(classify('[' + trimBlanks(section) + ']', "\r\n"));
            m_lines.push_back(classify(trimBlanks(key) + '=' + value, "\r\n"));
            return;
        }
        if (qsizetype k = findKey(h, key); k >= 0) {
            Line& l = m_lines[k];
            // Keeps the key as spelled in the file, not as the caller spelled it, and the line's
            // own ending.
            l = classify(l.name + '=' + value, l.ending.isEmpty() ? "\r\n" : l.ending);
            return;
        }
        // After the section's last non-blank line, so blank lines before the next section stay.
        qsizetype at = sectionEnd(h);
        // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, at goes
        // from 3 to 2. The bound h + 1 keeps the new entry below its header.
        while (at > h + 1 && m_lines[at - 1].kind == Line::Other &&
               trimBlanks(m_lines[at - 1].text).isEmpty())
            --at;
        // The line before may be the last of the file and lack a line end; the new entry would run
        // on from it.
        if (m_lines[at - 1].ending.isEmpty())
            m_lines[at - 1].ending = "\r\n";
        m_lines.insert(m_lines.begin() + at, classify(trimBlanks(key) + '=' + value, "\r\n"));
    }

    // Removes the first match only; a later duplicate in the section is then the one that is read.
    bool removeKey(const QByteArray& section, const QByteArray& key) {
        qsizetype k = findKey(findSection(section), key);
        if (k < 0)
            return false;
        m_lines.erase(m_lines.begin() + k);
        return true;
    }

    bool removeSection(const QByteArray& section) {
        qsizetype h = findSection(section);
        if (h < 0)
            return false;
        // Comments and blank lines up to the next header go with the section.
        m_lines.erase(m_lines.begin() + h, m_lines.begin() + sectionEnd(h));
        return true;
    }

private:
    // Without this a header added after a final "b=2" would be saved as "b=2[new]".
    void endLastLine() {
        if (!m_lines.empty() && m_lines.back().ending.isEmpty())
            m_lines.back().ending = "\r\n";
    }

    std::vector<Line> m_lines;
};

// Writes NUL-ended items and the closing NUL; cuts the list to fit as the original routines do.
std::uint32_t fillList(const std::vector<QByteArray>& items, char* buffer, std::uint32_t size) {
    if (size == 0)
        return 0;
    // Handled apart because size - 2 below would wrap around.
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::uint32_t pos = 0;
    for (const QByteArray& item : items) {
        std::uint32_t room = size - 2 - pos; // keep one NUL for the item, one for the list
        // For example, size 10 with "a=1" stored has pos 4 and room 4: "bcd=22" is cut to "bcd=",
        // two NULs follow and 8 is returned.
        if (std::uint32_t(item.size()) > room) {
            std::memcpy(buffer + pos, item.constData(), room);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + pos, item.constData(), item.size());
        pos += item.size();
        buffer[pos++] = '\0';
    }
    // The result counts the NUL after each item but not this one: "a" and "bc" give 5.
    buffer[pos] = '\0';
    // An empty list still ends in two NULs, though the result is 0.
    if (pos == 0 && size >= 2)
        buffer[1] = '\0';
    return pos;
}

bool holdsLineBreak(const QByteArray& v) { return v.contains('\r') || v.contains('\n'); }

} // namespace

std::uint32_t getPrivateProfileInt(const QByteArray& section, const QByteArray& key,
                                   std::int32_t defaultValue, const QString& fileName) {
    Document doc;
    doc.load(fileName);
    std::optional<QByteArray> v = doc.value(section, key);
    // An empty value gives the default just as a missing key does, but text that is no number,
    // such as "abc", gives 0.
    if (!v || v->isEmpty())
        return static_cast<std::uint32_t>(defaultValue);

    QByteArrayView t = *v;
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
    // Stops at the first character that is no digit in the base: "12abc" gives 12 and "0x1F" gives
    // 31.
    for (char c : t) {
        std::uint32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        n = n * base + d; // wraps modulo 2^32
    }
    // Negation is modulo 2^32: "-5" gives 4294967291, which is -5 again when taken as a signed
    // 32-bit value.
    return negative ? 0u - n : n;
}

std::uint32_t getPrivateProfileString(const QByteArray& section, const QByteArray& key,
                                      const QByteArray& defaultValue, char* buffer,
                                      std::uint32_t size, const QString& fileName) {
    if (size == 0)
        return 0;
    Document doc;
    doc.load(fileName);
    // The default stands in for a missing key only; a key with an empty value gives an empty
    // string. Quotes in the default are kept.
    QByteArray v = doc.value(section, key).value_or(cutAtNul(defaultValue));
    // One byte is reserved for the NUL: "hello" with size 4 stores "hel" and returns 3.
    std::uint32_t n = std::min<std::uint32_t>(std::uint32_t(v.size()), size - 1);
    std::memcpy(buffer, v.constData(), n);
    buffer[n] = '\0';
    return n;
}

std::uint32_t getPrivateProfileSection(const QByteArray& section, char* buffer, std::uint32_t size,
                                       const QString& fileName) {
    Document doc;
    doc.load(fileName);
    return fillList(doc.sectionItems(section), buffer, size);
}

std::uint32_t getPrivateProfileSectionNames(char* buffer, std::uint32_t size,
                                            const QString& fileName) {
    Document doc;
    doc.load(fileName);
    return fillList(doc.sectionNames(), buffer, size);
}

bool writePrivateProfileString(const QByteArray& sectionArg,
                               const std::optional<QByteArray>& keyArg,
                               const std::optional<QByteArray>& valueArg, const QString& fileName) {
    // The arguments are C strings to callers of the original routines: they end at a NUL.
    QByteArray section = cutAtNul(sectionArg);
    std::optional<QByteArray> key, value;
    if (keyArg)
        key = cutAtNul(*keyArg);
    if (valueArg)
        value = cutAtNul(*valueArg);
    // A line break would split the entry into several lines at the next load, so nothing is
    // written. The check follows the cut, so a break behind a NUL does no harm.
    if (holdsLineBreak(section) || (key && holdsLineBreak(*key)) ||
        (value && holdsLineBreak(*value)))
        return false;
    Document doc;
    // Going on after a failed load would replace the existing file with one holding only the new
    // entry.
    if (!doc.load(fileName))
        return false;
    // No key means the whole section goes, whatever the value is. Here and for a single key,
    // finding nothing to remove counts as success and leaves the file unwritten.
    if (!key) {
        return !doc.removeSection(section) || doc.save(fileName);
    }
    if (!value) {
        return !doc.removeKey(section, *key) || doc.save(fileName);
    }
    doc.setValue(section, *key, *value);
    return doc.save(fileName);
}

} // namespace platform::profile
