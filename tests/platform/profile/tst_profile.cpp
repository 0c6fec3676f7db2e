/*
 * Checks the settings-file engine on files written byte for byte into a temporary folder: lookups
 * of strings and integers, lists of entries, keys and sections, and writes. Most tests are tables
 * in which a row gives the file or line, the request and the exact bytes expected. Read buffers
 * are mostly filled with 0xAA beforehand, so a NUL written by the engine can be told from a byte
 * it left alone. Write tests compare the whole file afterwards, which also shows that the other
 * lines were kept. The file none.ini is not created by any test and serves as the missing file.
 */
#include "platform/profile/profile.h"
#include "platform/values/codepage.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <optional>

// Lets QTest carry an optional byte string in a column, which writes_data needs to tell an absent
// argument from an empty one.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

using support::readAll;
using support::writeAll;
using namespace platform::profile;
using platform::codepage::toAnsi;

namespace {

// Used in two ways: as the default of a lookup, where getting it back means the key was not found,
// and in the write tests as the content that stands for a file that does not exist.
const QByteArray kMissing = "<missing>";

// The fixture of the reading tests: a settings file in code page 932 with CR LF, and every kind
// of line the profile rules read in their own way.
QByteArray readingFixture() {
    // The order of the lines matters. "[Unclosed" is no header, so the lines behind it still
    // belong to [Pavonel], up to the second section of that name in lower case. The last line must
    // stay last, as it has no line end.
    return toAnsi(QStringLiteral("; settings\r\n"
                                 "top=before any section\r\n"
                                 "[Pavonel]\r\n"
                                 "Transparent=1\r\n"
                                 "  Image =  \"C:\\画像\\a.jpg\"  \r\n"
                                 "Quoted='single'\r\n"
                                 "Mixed=\"mismatch'\r\n"
                                 "Empty=\r\n"
                                 "Dup=first\r\n"
                                 "Dup=second\r\n"
                                 "\t Spaced Key \t= v\r\n"
                                 "LfOnly=lf\n"
                                 "LoneCr=cr\rAfterCr=next\r\n"
                                 "[Unclosed\r\n"
                                 "InUnclosed=yes\r\n"
                                 "\x0B\x0C Ctl\x1A=\x1A value\x0B\r\n"
                                 "=empty name\r\n"
                                 ";Commented=found\r\n"
                                 "NoEquals\r\n"
                                 "[pavonel]\r\n"
                                 "Transparent=9\r\n"
                                 "Later=in second section\r\n"
                                 "[ゾ]\r\n"
                                 "k=zo\r\n"
                                 "[ア]\r\n"
                                 "k=a\r\n"
                                 "[ＡＢ]\r\n"
                                 "k=fullwidth\r\n"
                                 "[  Padded Section  ]\r\n"
                                 "k=padded\r\n"
                                 "[a]b] c]\r\n"
                                 "k=to the last bracket\r\n"
                                 "[]\r\n"
                                 "k=under empty header\r\n"
                                 "[last]\r\n"
                                 "k=no line end"));
}

// Returns the bytes the engine counted, or kMissing when the lookup failed, since that is passed
// as the default.
QByteArray readString(const QString& file, const QByteArray& section, const QByteArray& key,
                      std::uint32_t size = 32767) {
    // At least one byte is allocated, so that data() points to real storage even for size 0.
    QByteArray buffer(qMax<std::uint32_t>(size, 1), '\xAA');
    std::uint32_t n = getPrivateProfileString(section, key, kMissing, buffer.data(), size, file);
    return buffer.left(n);
}

// Copies the code units in the byte order of the host. The tests put FF FE in front, which
// announces low byte first, so they fit a little-endian host. A character outside the basic plane
// takes two units, or four bytes.
QByteArray utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void readsString_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const QString& s, const QString& k, const QString& e) {
            QTest::newRow(name) << s << k << e;
        };
        row("key in its section", "Pavonel", "Transparent", "1");
        row("section and key case-blind", "PAVONEL", "transparent", "1");
        // "Later" exists in the second section only, and the search does not go on to it once the
        // first [Pavonel] has been read.
        row("first of two equal sections only", "pavonel", "Later", kMissing);
        // Blanks are dropped first and the quotes after that, so the quotes are recognised
        // although blanks stand around them in the file.
        row("blanks and one pair of quotes dropped", "Pavonel", "Image",
            QStringLiteral("C:\\画像\\a.jpg"));
        row("single quotes dropped", "Pavonel", "Quoted", "single");
        row("mismatched quotes kept", "Pavonel", "Mixed", "\"mismatch'");
        // The default is for a missing key. A key that is present with nothing behind its = gives
        // an empty string.
        row("empty value is empty, not the default", "Pavonel", "Empty", "");
        row("first of two equal keys", "Pavonel", "Dup", "first");
        // The key asked for is trimmed like the key in the file. Section names are not treated
        // this way, as the rows on padded sections show.
        row("blanks around the key asked for", "Pavonel", " \tSpaced Key  ", "v");
        row("line ending LF only", "Pavonel", "LfOnly", "lf");
        row("lines before any section are the section \"\"", "", "top", "before any section");
        row("lone CR ends a line", "Pavonel", "LoneCr", "cr");
        row("line after a lone CR", "Pavonel", "AfterCr", "next");
        // The key is found under [Pavonel], because a line without the closing bracket does not
        // end that section.
        row("[ without ] is no header", "Pavonel", "InUnclosed", "yes");
        row("[ without ] names no section", "Unclosed", "InUnclosed", kMissing);
        // The header is "[a]b] c]", so stopping at the first ] would give the name "a".
        row("header name runs to the last ]", "a]b] c", "k", "to the last bracket");
        row("blanks 0B 0C 1A are trimmed", "Pavonel", "Ctl", "value");
        row("empty key name", "Pavonel", "", "empty name");
        row("key behind ; is found", "Pavonel", ";Commented", "found");
        // Such a line still appears in the list of entries, and a write to that name takes the
        // line over, but a lookup treats it as missing.
        row("a line without = is found by no lookup", "Pavonel", "NoEquals", kMissing);
        // The section "" ends at the first header. The lines under [] are a different section and
        // cannot be reached by asking for "".
        row("[] is not the section \"\"", "", "k", kMissing);
        // The second byte of this character has the code of ], so the header must be read by
        // characters and not by single bytes.
        row("section name with trail byte 0x5D", QStringLiteral("ゾ"), "k", "zo");
        row("two-byte name", QStringLiteral("ア"), "k", "a");
        row("kana differing only in an ASCII-like trail byte", QStringLiteral("ャ"), "k", kMissing);
        // Case is ignored for the letters of "Transparent", but not for two-byte letters, so the
        // name has to match byte for byte.
        row("full-width letters are not case-folded", QStringLiteral("ａｂ"), "k", kMissing);
        row("full-width letters exact", QStringLiteral("ＡＢ"), "k", "fullwidth");
        // The header in the file is "[  Padded Section  ]". Its blanks are dropped on reading, so
        // the name to ask for has none.
        row("blanks around a section name", "padded section", "k", "padded");
        // The requested name keeps its blanks while the one in the file loses them, so even the
        // exact spelling of the header finds nothing.
        row("section asked for with blanks is matched as given", "  Padded Section  ", "k",
            kMissing);
        row("section asked for with a blank behind is matched as given", "Padded Section ", "k",
            kMissing);
        // If the request were trimmed, " " would become "" and reach the lines at the top of the
        // file.
        row("section \" \" is not the lines before the first header", " ", "top", kMissing);
        row("last line without line end", "last", "k", "no line end");
        row("missing key", "Pavonel", "Nothing", kMissing);
        row("missing section", "Other", "Transparent", kMissing);
    }
    void readsString() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeAll(path("read.ini"), readingFixture());
        QCOMPARE(readString(path("read.ini"), toAnsi(section), toAnsi(key)), toAnsi(expected));
    }

    void missingFileGivesDefaults() {
        QString file = path("none.ini");
        QCOMPARE(readString(file, "Pavonel", "Image"), kMissing);
        // The default -1 comes back as an unsigned number, which is 0xFFFFFFFF.
        QCOMPARE(getPrivateProfileInt("Pavonel", "Text", -1, file), 0xFFFFFFFFu);
        QByteArray names(8, '\xAA');
        QCOMPARE(getPrivateProfileSectionNames(names.data(), 8, file), 0u);
        QCOMPARE(names.left(2), QByteArray("\0\xAA", 2)); // an empty list is one NUL
    }

    void readsInteger_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("decimal") << QByteArray("v=42") << 42u;
        QTest::newRow("stops at first non-digit") << QByteArray("v=12abc") << 12u;
        QTest::newRow("hex prefix") << QByteArray("v=0x1F") << 31u;
        QTest::newRow("hex prefix upper case") << QByteArray("v=0X1f") << 31u;
        // The result is unsigned, so -5 becomes 4294967291, which is 2^32 - 5.
        QTest::newRow("negative wraps") << QByteArray("v=-5") << quint32(-5);
        QTest::newRow("negative hex") << QByteArray("v=-0x10") << quint32(-16);
        QTest::newRow("plus sign") << QByteArray("v=+7") << 7u;
        // 4294967297 is 2^32 + 1. The value wraps to 1 and is not held at the largest number.
        QTest::newRow("modulo 2^32") << QByteArray("v=4294967297") << 1u;
        QTest::newRow("top bit set") << QByteArray("v=4294967295") << 0xFFFFFFFFu;
        // Full-width digits are two-byte characters in the code page and do not count as digits.
        // The value is present, so the result is 0 and not the default 77.
        QTest::newRow("full-width digits") << toAnsi(QStringLiteral("v=１２")) << 0u;
        QTest::newRow("no digits") << QByteArray("v=abc") << 0u;
        QTest::newRow("quoted") << QByteArray("v=\"256\"") << 256u;
        QTest::newRow("blanks") << QByteArray("v =  8  ") << 8u;
        // The blank inside the quotes survives the trimming of the value, so the number reader has
        // to skip leading blanks itself.
        QTest::newRow("blanks inside the quotes") << QByteArray("v=\" 7\"") << 7u;
        QTest::newRow("tab and 0B inside the quotes") << QByteArray("v='\t\x0B-3'") << quint32(-3);
        // Here an empty value counts as missing and gives the default, unlike in the string
        // lookup, where it stays empty.
        QTest::newRow("empty value gives default") << QByteArray("v=") << 77u;
        QTest::newRow("missing key gives default") << QByteArray("w=1") << 77u;
    }
    void readsInteger() {
        QFETCH(QByteArray, line);
        QFETCH(quint32, expected);
        writeAll(path("int.ini"), "[s]\r\n" + line + "\r\n");
        QCOMPARE(getPrivateProfileInt("s", "v", 77, path("int.ini")), expected);
    }

    void cutsStringToBuffer_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fits") << "v" << 100u << QByteArray("abcdef");
        // Six characters and the NUL fill the 7 bytes exactly. With size 6 in the next row, one
        // character has to go.
        QTest::newRow("exactly size - 1") << "v" << 7u << QByteArray("abcdef");
        QTest::newRow("one too long") << "v" << 6u << QByteArray("abcde");
        QTest::newRow("size 1 gives empty") << "v" << 1u << QByteArray();
        // The cut counts bytes, not characters. Size 4 leaves room for three bytes, so the second
        // character loses its second half.
        QTest::newRow("cut inside a two-byte character") << "j" << 4u << QByteArray("\x89\xe6\x91");
        QTest::newRow("default is cut too") << "none" << 4u << QByteArray("<mi");
        // The null key asks for the list of key names. The count of 4 covers the NUL behind each
        // name but not the one that ends the list.
        QTest::newRow("key names of the section") << QString() << 100u << QByteArray("v\0j\0", 4);
    }
    void cutsStringToBuffer() {
        QFETCH(QString, key);
        QFETCH(quint32, size);
        QFETCH(QByteArray, expected);
        writeAll(path("cut.ini"), "[s]\r\nv=abcdef\r\nj=" + toAnsi(QStringLiteral("画像")));
        // One byte more than the engine is told about, so that a write past the end becomes
        // visible.
        QByteArray buffer(size + 1, '\xAA');
        std::optional<QByteArray> k;
        // A null string means that no key is given, while an empty one would be a key with an
        // empty name. isNull keeps the two apart, which isEmpty would not.
        if (!key.isNull())
            k = toAnsi(key);
        std::uint32_t n =
            getPrivateProfileString("s", k, kMissing, buffer.data(), size, path("cut.ini"));
        QCOMPARE(buffer.left(n), expected);
        QCOMPARE(buffer[n], '\0');
        QCOMPARE(buffer[size], '\xAA'); // nothing written past the buffer
    }

    void sizeZeroTouchesNothing() {
        writeAll(path("zero.ini"), "[s]\r\nv=abc\r\n");
        char c = 'x';
        // With size 0 there is no room even for the closing NUL, so the byte must keep its value.
        QCOMPARE(getPrivateProfileString("s", "v", "", &c, 0, path("zero.ini")), 0u);
        QCOMPARE(c, 'x');
    }

    void defaultLosesTrailingBlanks_data() {
        QTest::addColumn<QByteArray>("defaultValue");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("trailing blanks dropped")
            << QByteArray("dflt \t\x0B\x1A") << QByteArray("dflt");
        // Trimming applies to the end of the default only, whereas a value from the file loses
        // blanks on both sides.
        QTest::newRow("leading blanks kept") << QByteArray("  dflt") << QByteArray("  dflt");
        QTest::newRow("only blanks") << QByteArray("   ") << QByteArray();
        // The length is given explicitly so that the NUL is part of the argument. The engine has
        // to stop there and not return "cd" as well.
        QTest::newRow("ends at NUL") << QByteArray("ab\0cd", 5) << QByteArray("ab");
    }
    void defaultLosesTrailingBlanks() {
        QFETCH(QByteArray, defaultValue);
        QFETCH(QByteArray, expected);
        char buffer[16];
        std::uint32_t n =
            getPrivateProfileString("s", "none", defaultValue, buffer, 16, path("none.ini"));
        QCOMPARE(QByteArray(buffer, n), expected);
        QCOMPARE(buffer[n], '\0');
        // The key list of a missing section is the same default.
        std::memset(buffer, '\xAA', sizeof buffer);
        n = getPrivateProfileString("s", std::nullopt, defaultValue, buffer, 16, path("none.ini"));
        QCOMPARE(QByteArray(buffer, n), expected);
        QCOMPARE(buffer[n], '\0');
    }

    // Every list the engine gives: the section's entries, its key names, the section names. The
    // expected bytes run one past the list's final NUL, to tell one NUL from two.
    void lists_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("expected");
        // [A] at the end has the same name as [a] but no lines. Requests for either spelling get
        // the first one, and the list of section names shows both.
        const QByteArray file = "top=0\r\n;c=1\r\n[a]\r\nk1=1\r\n; note\r\n;hidden=x\r\n\r\n"
                                " k2 = \"2\" \r\nbare\r\n=v\r\n[b]\r\n[]\r\nk=e\r\n[A]\r\n";
        // The list column holds a word that lists() uses to choose the call, so one table can
        // cover all of them.
        auto row = [](const char* name, const QByteArray& file, const char* list,
                      const QByteArray& section, const QByteArray& expected) {
            QTest::newRow(name) << file << QString(list) << section << expected;
        };
        const QByteArray untouched = "\xAA";
        // Entries lose the blanks around key and = but keep their quotes, and lines starting with
        // ; are left out. The four entries with their NULs make 20 bytes, which is the count
        // returned, and the list's own NUL is the 21st.
        row("entries, a line without = among them", file, "section", "A",
            QByteArray("k1=1\0k2=\"2\"\0bare\0=v\0\0", 21) + untouched);
        row("entries of \"\"", file, "section", "", QByteArray("top=0\0\0", 7) + untouched);
        row("entries of a section without keys: one NUL", file, "section", "b",
            QByteArray("\0", 1) + untouched);
        // A missing section writes two NULs and an empty one writes a single NUL. Both return 0,
        // so the bytes are the one way to tell them apart.
        row("entries of a missing section: two NULs", file, "section", "none",
            QByteArray("\0\0", 2));
        row("entries of a section asked for with blanks: missing", file, "section", " a ",
            QByteArray("\0\0", 2));
        // The entry "=v" has an empty key name, which adds a NUL of its own. That gives three in a
        // row: the end of k2, the empty name and the end of the list.
        row("key names leave out a line without =", file, "keys", "a",
            QByteArray("k1\0k2\0\0\0", 8) + untouched);
        row("key names of \"\"", file, "keys", "", QByteArray("top\0\0", 5) + untouched);
        row("key names of a section without keys: one NUL", file, "keys", "b",
            QByteArray("\0", 1) + untouched);
        row("key names of a missing section: the default", file, "keys", "none",
            QByteArray("dflt\0", 5) + untouched);
        row("key names of a section asked for with blanks: the default", file, "keys", "  a  ",
            QByteArray("dflt\0", 5) + untouched);
        row("key names of \" \": the default", file, "keys", " ",
            QByteArray("dflt\0", 5) + untouched);
        // Names keep the spelling of the file, and equal names are not merged, so "a" and "A" both
        // appear. The header [] is left out.
        row("section names without []", file, "names", {},
            QByteArray("a\0b\0A\0\0", 7) + untouched);
        // Without a section the string call gives the section names, and the key passed along is
        // ignored.
        row("section names by the string call", file, "names string", {},
            QByteArray("a\0b\0A\0\0", 7) + untouched);
        row("section names of a file without sections: one NUL", "top=0\r\n", "names", {},
            QByteArray("\0", 1) + untouched);
        row("section names of an empty file: one NUL", "", "names", {},
            QByteArray("\0", 1) + untouched);
        row("section names of a file holding only []: one NUL", "[]\r\nk=1\r\n", "names", {},
            QByteArray("\0", 1) + untouched);
        const QByteArray quiet = "[q]\r\n; note\r\n;k=1\r\nNoEquals\r\n\r\n[r]\r\n";
        // ";k=1" is left out of the key list, although a lookup that asks for a key starting with
        // ; does find such a line.
        row("key names of a section of comments and a line without =: one NUL", quiet, "keys", "q",
            QByteArray("\0", 1) + untouched);
        row("entries of a section of comments only: one NUL", "[q]\r\n; note\r\n;k=1\r\n",
            "section", "q", QByteArray("\0", 1) + untouched);
        row("key names in an empty file: the default", "", "keys", "q",
            QByteArray("dflt\0", 5) + untouched);
        row("lone CR lines", "[s]\rk=1\rm=2\r[t]\r", "section", "s",
            QByteArray("k=1\0m=2\0\0", 9) + untouched);
    }
    void lists() {
        QFETCH(QByteArray, file);
        QFETCH(QString, list);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, expected);
        writeAll(path("list.ini"), file);
        QByteArray buffer(64, '\xAA');
        std::uint32_t n = 0;
        if (list == "section")
            n = getPrivateProfileSection(section, buffer.data(), 64, path("list.ini"));
        else if (list == "keys")
            n = getPrivateProfileString(section, std::nullopt, "dflt", buffer.data(), 64,
                                        path("list.ini"));
        else if (list == "names")
            n = getPrivateProfileSectionNames(buffer.data(), 64, path("list.ini"));
        else
            n = getPrivateProfileString(std::nullopt, "ignored", "dflt", buffer.data(), 64,
                                        path("list.ini"));
        // The count leaves out the list's final NUL, so n + 2 bytes take in that NUL and the one
        // behind it.
        QCOMPARE(buffer.left(n + 2), expected);
    }

    // Cutting a list: whatever the size, nothing past the buffer, the count within it and two
    // NULs at its end.
    void cutsListToBuffer_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<quint32>("returned");
        const QByteArray two = "[s]\r\nk1=1\r\nk2=2\r\n";
        // The whole list needs 11 bytes: twice 4 characters with a NUL, and the final NUL. The
        // count is 10. In the cut rows from size 2 up, the first size - 2 bytes are kept, two NULs
        // follow and the count is size - 2.
        QTest::newRow("whole list fits") << two << 11u << QByteArray("k1=1\0k2=2\0\0", 11) << 10u;
        QTest::newRow("last item cut") << two << 10u << QByteArray("k1=1\0k2=\0\0", 10) << 8u;
        QTest::newRow("cut to one byte") << two << 8u << QByteArray("k1=1\0k\0\0", 8) << 6u;
        QTest::newRow("first item cut") << two << 4u << QByteArray("k1\0\0", 4) << 2u;
        QTest::newRow("size 2") << two << 2u << QByteArray("\0\0", 2) << 0u;
        // One byte has no room for two NULs, so a single one is written and the count is 0.
        QTest::newRow("size 1") << two << 1u << QByteArray("\0", 1) << 0u;
        const QByteArray edge = "[s]\r\nab=c\r\nd=e\r\n";
        QTest::newRow("item ends at size - 1") << edge << 6u << QByteArray("ab=c\0\0", 6) << 4u;
        // The five bytes kept are "ab=c" and its own NUL. The two NULs of the cut follow, which
        // makes three in a row.
        QTest::newRow("item ends at size - 2") << edge << 7u << QByteArray("ab=c\0\0\0", 7) << 5u;
        QTest::newRow("item ends at size") << edge << 5u << QByteArray("ab=\0\0", 5) << 3u;
    }
    void cutsListToBuffer() {
        QFETCH(QByteArray, file);
        QFETCH(quint32, size);
        QFETCH(QByteArray, expected);
        QFETCH(quint32, returned);
        writeAll(path("cutlist.ini"), file);
        // The 16 extra bytes must keep their 0xAA. They lie behind the size passed to the engine
        // and would show an overrun.
        QByteArray buffer(size + 16, '\xAA');
        QCOMPARE(getPrivateProfileSection("s", buffer.data(), size, path("cutlist.ini")), returned);
        QCOMPARE(buffer.left(size), expected);
        QCOMPARE(buffer.sliced(size), QByteArray(16, '\xAA'));
    }

    // Many sections through every list call at every small size: the overflow shows as a
    // count past the buffer or a byte written behind it.
    void listsNeverPassTheBuffer() {
        QByteArray file;
        for (int i = 0; i < 40; ++i)
            file += "[S" + QByteArray::number(i) + "]\r\nk" + QByteArray::number(i) + "=v\r\n";
        writeAll(path("many.ini"), file);
        // Forty section names with their NULs take 150 bytes, so that list is cut at every size
        // tried here. The lists of S1 and S2 need 6 and 4 bytes, so they are tried both cut and
        // whole.
        for (std::uint32_t size = 0; size <= 64; ++size) {
            for (int call = 0; call < 3; ++call) {
                QByteArray buffer(size + 8, '\xAA');
                std::uint32_t n =
                    call == 0 ? getPrivateProfileSectionNames(buffer.data(), size, path("many.ini"))
                    : call == 1
                        ? getPrivateProfileSection("S1", buffer.data(), size, path("many.ini"))
                        : getPrivateProfileString("S2", std::nullopt, "", buffer.data(), size,
                                                  path("many.ini"));
                // Callers may use the count as an index into the buffer, so it has to stay below
                // the size. Size 0 is the exception, where the count is 0.
                QVERIFY2(size == 0 ? n == 0 : n < size, qPrintable(QString::number(size)));
                QCOMPARE(buffer.sliced(size), QByteArray(8, '\xAA'));
                // Two NULs end the list: the last item's and the list's, or the two of a cut.
                if (size >= 2)
                    QVERIFY(buffer[n] == '\0' &&
                            ((n > 0 && buffer[n - 1] == '\0') || buffer[n + 1] == '\0'));
            }
        }
    }

    void readsUtf16File() {
        const QString text =
            QStringLiteral("[Pavonel]\r\nImage=C:\\画像\\a.jpg\r\n[二]\r\nk=1\r\n");
        // The bytes FF FE in front mark the file as UTF-16.
        writeAll(path("utf16.ini"), QByteArray("\xFF\xFE") + utf16(text));
        // The answer comes back in code page bytes, although the file is UTF-16.
        QCOMPARE(readString(path("utf16.ini"), "pavonel", "Image"),
                 toAnsi(QStringLiteral("C:\\画像\\a.jpg")));
        QByteArray names(32, '\xAA');
        std::uint32_t n = getPrivateProfileSectionNames(names.data(), 32, path("utf16.ini"));
        // "Pavonel" with its NUL is 8 bytes and the second name 2. With the two closing NULs that
        // makes 12, one more than the count.
        QCOMPARE(names.left(n + 1),
                 QByteArray("Pavonel\0", 8) + toAnsi(QStringLiteral("二")) + QByteArray("\0\0", 2));
    }

    void writes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<std::optional<QByteArray>>("section");
        QTest::addColumn<std::optional<QByteArray>>("key");
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("after");
        using O = std::optional<QByteArray>;
        // The line ends are mixed on purpose: [Other] and its line have LF alone. A write that
        // made them uniform would change bytes it has no business with.
        const QByteArray start = toAnsi(
            QStringLiteral("; 設定\r\n[Pavonel]\r\nTRANSPARENT=0\r\nImage=C:\\画像\\a.jpg\r\n\r\n"
                           "[Other]\nx=1\n"));
        // An absent value deletes the key, and an absent key deletes the section. The result
        // defaults to true and stands last, so that only the refused rows have to give it.
        auto row = [](const char* name, const QByteArray& before, O section, O key, O value,
                      const QByteArray& after, bool ok = true) {
            QTest::newRow(name) << before << section << key << value << ok << after;
        };
        row("new file", kMissing, "Pavonel", "Transparent", "1", "[Pavonel]\r\nTransparent=1\r\n");
        row("replace keeps every other byte and the key's spelling", start, "pavonel",
            "Transparent", "1", QByteArray(start).replace("TRANSPARENT=0", "TRANSPARENT=1"));
        // The new key goes behind the last line with content, so the blank line before [Other]
        // stays between the sections.
        row("new key after the section's last line", start, "Pavonel", "Text", "1",
            QByteArray(start).replace("a.jpg\r\n", "a.jpg\r\nText=1\r\n"));
        row("new section at the end", start, "New", "k", "v", start + "[New]\r\nk=v\r\n");
        row("last line without line end gets one", "[a]\r\nk=1", "a", "m", "2",
            "[a]\r\nk=1\r\nm=2\r\n");
        // The line k=1 keeps its lone CR, which already ends it, and only the new line gets CR LF.
        row("new key after a lone CR line", "[a]\r\nk=1\r[Other]\r\nx=1\r\n", "a", "m", "2",
            "[a]\r\nk=1\rm=2\r\n[Other]\r\nx=1\r\n");
        row("replace a lone CR line keeps its ending", "[a]\rk=1\r[b]\r", "a", "k", "2",
            "[a]\rk=2\r[b]\r");
        row("replace the last line, ended by a lone CR", "[a]\rk=1\r", "a", "k", "2", "[a]\rk=2\r");
        // The key "top" exists twice. Only the one before the first header belongs to "", so the
        // line in [a] must not change.
        row("key of \"\" replaced in place", "top=1\r\n[a]\r\ntop=9\r\n", "", "TOP", "2",
            "top=2\r\n[a]\r\ntop=9\r\n");
        row("new key of \"\" before the first header", "top=1\r\n\r\n[a]\r\n", "", "new", "v",
            "top=1\r\nnew=v\r\n\r\n[a]\r\n");
        // The section "" is the part before any header. Writing a header [] would put the key
        // where a lookup for "" does not find it.
        row("\"\" in a new file writes no header", kMissing, "", "k", "v", "k=v\r\n");
        row("key behind ; replaced", "[a]\r\n;k=1\r\n", "a", ";k", "2", "[a]\r\n;k=2\r\n");
        row("empty key name replaced", "[a]\r\n=1\r\n", "a", "", "2", "[a]\r\n=2\r\n");
        row("delete key", start, "Pavonel", "image", O(),
            QByteArray(start).replace(toAnsi(QStringLiteral("Image=C:\\画像\\a.jpg\r\n")), ""));
        // Deleting something that is not there counts as success and leaves the file as it was.
        row("delete missing key changes nothing", start, "Pavonel", "none", O(), start);
        row("delete in a missing file creates none", kMissing, "Pavonel", "k", O(), kMissing);
        // The blank line behind the section goes with it, while the comment before its header
        // stays.
        row("delete section", start, "PAVONEL", O(), O(),
            toAnsi(QStringLiteral("; 設定\r\n[Other]\nx=1\n")));
        row("delete section \"\"", "top=1\r\n[a]\r\nk=1\r\n", "", O(), O(), "[a]\r\nk=1\r\n");
        row("delete a missing section in a missing file", kMissing, "a", O(), O(), kMissing);
        // With all three arguments absent the call returns false, although nothing has gone wrong
        // with the file. The two flush rows fix that result for a present and a missing file.
        row("flush writes nothing", "[]\r\nk=1\r\n", O(), O(), O(), "[]\r\nk=1\r\n", false);
        row("flush creates nothing", kMissing, O(), O(), O(), kMissing, false);
        row("no section refused", start, O(), "k", "v", start, false);
        row("empty value is written", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n");
        // The line becomes an entry under the name spelled in the file, without its blanks. The
        // equal name in [b] is in another section and stays.
        row("a line without = takes the value, keeping its spelling",
            "[a]\r\n  NoEquals \r\nk=1\r\n[b]\r\nnoequals\r\n", "a", "noequals", "v",
            "[a]\r\nNoEquals=v\r\nk=1\r\n[b]\r\nnoequals\r\n");
        row("a line without = goes with its key", "[a]\r\nNoEquals\r\nk=1\r\n", "a", "NoEquals",
            O(), "[a]\r\nk=1\r\n");
        // A line starting with ; and without = is a plain comment, so it is kept and the new entry
        // is added behind it.
        row("a comment without = is no key", "[a]\r\n;c\r\n", "a", ";c", "v",
            "[a]\r\n;c\r\n;c=v\r\n");
        row("a section with blanks around it is refused: no read would find it", start,
            "  Pavonel  ", "Text", "1", start, false);
        row("section \" \" is refused, not taken for \"\"", "top=1\r\n[a]\r\n", " ", "top", "2",
            "top=1\r\n[a]\r\n", false);
        // Deleting under such a name succeeds without effect, while writing a value under it is
        // refused.
        row("a section with blanks around it removes nothing", start, " Pavonel ", O(), O(), start);
        row("a key of a section with blanks around it removes nothing", start, " Pavonel ", "Image",
            O(), start);
        const QByteArray bom = "\xFF\xFE";
        // The comment holds characters that code page 932 lacks. Taking the whole file through the
        // code page would lose them, so a replace must leave the other lines in UTF-16.
        const QString wide = QStringLiteral("[a]\r\nk=1\r\n; 設定 😀\u00e9\r\n[b]\nx=1");
        row("UTF-16 replace keeps the untouched lines' own text", bom + utf16(wide), "a", "k",
            toAnsi(QStringLiteral("画像")),
            bom + utf16(QString(wide).replace("k=1", QStringLiteral("k=画像"))));
        // The last line has no line end and gets one first, or the new header would run on from
        // x=1.
        row("UTF-16 new section stays UTF-16", bom + utf16(wide), "c", "m", "2",
            bom + utf16(wide + "\r\n[c]\r\nm=2\r\n"));
        // 0x9B is the first half of a two-byte character. Without the second half it cannot be
        // turned into UTF-16 text.
        row("UTF-16 refuses a key that is no code page text", bom + utf16(wide), "a", "\x9b", "v",
            bom + utf16(wide), false);
        // The section "" has no header, so the key would be the first thing in the file. Its bytes
        // FF FE would then make the next read take the file for UTF-16.
        row("a code page file refuses to start with the UTF-16 mark", kMissing, "", "\xFF\xFEk",
            "v", kMissing, false);
        row("UTF-16 delete", bom + utf16(wide), "b", O(), O(),
            bom + utf16(QStringLiteral("[a]\r\nk=1\r\n; 設定 😀\u00e9\r\n")));
    }
    void writes() {
        QFETCH(QByteArray, before);
        QFETCH(std::optional<QByteArray>, section);
        QFETCH(std::optional<QByteArray>, key);
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(bool, ok);
        QFETCH(QByteArray, after);
        QString file = path("write.ini");
        // The rows share one file name, so what the previous row left has to go. Otherwise a row
        // for a missing file would start with content.
        QFile::remove(file);
        if (before != kMissing)
            writeAll(file, before);
        QCOMPARE(writePrivateProfileString(section, key, value, file), ok);
        QCOMPARE(readAll(file), after);
    }

    void writeLeavesNoTemporaryFiles() {
        // A folder of its own, since m_dir also holds the files of the other tests and the listing
        // has to show exactly one name.
        QTemporaryDir dir;
        QString file = dir.filePath("Pavonel.ini");
        writeAll(file, "[Pavonel]\r\n");
        for (int i = 0; i < 3; ++i)
            QVERIFY(writePrivateProfileString("Pavonel", "k", QByteArray::number(i), file));
        // Hidden files are included, so a leftover whose name starts with a dot would be seen too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Pavonel.ini"});
        QCOMPARE(readAll(file), QByteArray("[Pavonel]\r\nk=2\r\n"));
    }

    void refusedWrites_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("missing folder")
            << "no/such/folder/x.ini" << QByteArray("k") << QByteArray("v");
        QTest::newRow("line break in value would add lines")
            << "refused.ini" << QByteArray("Image") << QByteArray("/a\r\n[Evil]\r\nx=1");
        QTest::newRow("line break in key")
            << "refused.ini" << QByteArray("a\nb") << QByteArray("v");
        // "." resolves to the test folder itself, which cannot be replaced by a file.
        QTest::newRow("file is a folder") << "." << QByteArray("k") << QByteArray("v");
        // The line would be "Image=x=v", which reads back as the key Image with the value "x=v".
        QTest::newRow("key with = would be another key")
            << "refused.ini" << QByteArray("Image=x") << QByteArray("v");
        QTest::newRow("key like a header would be a section")
            << "refused.ini" << QByteArray("[Evil]") << QByteArray("v");
        // Neither part is a header alone, but together they give "[Evil=]", which reads as one.
        // The finished line has to be checked, not just the key.
        QTest::newRow("key and value making a header")
            << "refused.ini" << QByteArray("[Evil") << QByteArray("]");
    }
    void refusedWrites() {
        QFETCH(QString, file);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const QByteArray before = "[Pavonel]\r\nImage=/pictures/a.jpg\r\n";
        writeAll(path("refused.ini"), before);
        QVERIFY(!writePrivateProfileString(QByteArray("Pavonel"), key, value, path(file)));
        QCOMPARE(readAll(path("refused.ini")), before);
        // A refused write must not create the missing folders on its way either.
        QVERIFY(!QFile::exists(path("no")));
    }

    // "]" behind a lead byte is that character's second byte: the header would not read back.
    void sectionNameEndingInALeadByteIsRefused() {
        const QByteArray before = "top=1\r\n";
        writeAll(path("lead.ini"), before);
        QVERIFY(!writePrivateProfileString(QByteArray("A\xE4"), QByteArray("k"), QByteArray("v"),
                                           path("lead.ini")));
        QCOMPARE(readAll(path("lead.ini")), before);
    }

    void survivesFilesThatAreNoText() {
        // Random bytes (NULs and invalid lead bytes among them), then a line of a megabyte.
        QRandomGenerator rng(932);
        QByteArray garbage(1 << 16, '\0');
        for (char& c : garbage)
            c = char(rng.bounded(256));
        // The line break in front ends the random data, so that the header starts a line of its
        // own and is recognised.
        garbage += "\r\n[Pavonel]\r\nLong=" + QByteArray(1 << 20, 'x') + "\r\n";
        QString file = path("garbage.ini");
        writeAll(file, garbage);

        // The value is 1048576 bytes long. It is cut to the buffer of 32767 less one byte for the
        // NUL.
        QCOMPARE(readString(file, "Pavonel", "Long").size(), 32766);
        // The value is there but has no digits, so the result is 0 and not the default 5.
        QCOMPARE(getPrivateProfileInt("Pavonel", "Long", 5, file), 0u);
        QByteArray names(32767, '\0');
        QVERIFY(getPrivateProfileSectionNames(names.data(), 32767, file) < 32767u);
        QByteArray section(32767, '\0');
        // A cut list keeps two bytes for its NULs, so the count is 32767 - 2.
        QCOMPARE(getPrivateProfileSection("Pavonel", section.data(), 32767, file), 32765u);

        QVERIFY(writePrivateProfileString("Pavonel", "Text", "1", file));
        QByteArray after = readAll(file);
        // The file grows by exactly "Text=1" and CR LF, 8 bytes. Together with the next two checks
        // this shows that the random bytes came through the write unchanged.
        QCOMPARE(after.size(), garbage.size() + 8);
        QVERIFY(after.startsWith(garbage.left(garbage.size() - 2)));
        QVERIFY(after.endsWith("x\r\nText=1\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
