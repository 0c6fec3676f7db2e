/*
 * Checks the reading and writing of INI files through functions that follow the Windows profile
 * calls and work on bytes of code page 932. A test typically writes a small file into the
 * temporary folder, makes the call and compares the returned count and bytes or, for writes, the
 * whole file. Several tests fill their buffer with 0xAA first, so that a byte left untouched can
 * be told from a NUL that was written. Where a section or key occurs twice, the first one counts.
 */
#include "platform/codepage.h"
#include "platform/profile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Qt Test stores table values by their meta-type, so the optional used in the columns of
// writes_data has to be declared to it.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

using support::readAll;
using support::writeAll;
using namespace platform::profile;
using platform::codepage::toAnsi;

namespace {

// Passed as the default to string reads, so getting it back means that the key was not found.
// writes_data also uses it as a before value, to say that no file exists yet.
const QByteArray kMissing = "<missing>";

// The fixture of the reading tests, as the original system's files look: code page 932, CR LF.
QByteArray readingFixture() {
    // Many lines here carry a special case for readsString_data: [Pavonel] and [pavonel] differ in
    // letter case only, Dup occurs twice, LfOnly has no CR and the last line has no end at all.
    // The second byte of ゾ is 0x5D, the code of a closing bracket, so a search that took each byte
    // for a character would end that header too early.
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
                                 "[pavonel]\r\n"
                                 "Transparent=9\r\n"
                                 "Later=in second section\r\n"
                                 "[ゾ]\r\n"
                                 "k=zo\r\n"
                                 "[ア]\r\n"
                                 "k=a\r\n"
                                 "[ＡＢ]\r\n"
                                 "k=fullwidth\r\n"
                                 "[  padded  ]\r\n"
                                 "k=padded\r\n"
                                 "[last]\r\n"
                                 "k=no line end"));
}

// Returns just the bytes counted by the function's result, without the closing NUL. A size of 0
// still gets a buffer of one byte, so there is memory behind the pointer that is passed.
QByteArray readString(const QString& file, const QByteArray& section, const QByteArray& key,
                      std::uint32_t size = 32767) {
    QByteArray buffer(qMax<std::uint32_t>(size, 1), '\xAA');
    std::uint32_t n = getPrivateProfileString(section, key, kMissing, buffer.data(), size, file);
    return buffer.left(n);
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
        // Its parameters convert to QString, so the rows can mix plain literals, Japanese text and
        // kMissing in the same column.
        auto row = [](const char* name, const QString& s, const QString& k, const QString& e) {
            QTest::newRow(name) << s << k << e;
        };
        row("key in its section", "Pavonel", "Transparent", "1");
        row("section and key case-blind", "PAVONEL", "transparent", "1");
        // Later stands only in the second section of that name, and the search does not go on to
        // it from the first.
        row("first of two equal sections only", "pavonel", "Later", kMissing);
        row("blanks and one pair of quotes dropped", "Pavonel", "Image",
            QStringLiteral("C:\\画像\\a.jpg"));
        row("single quotes dropped", "Pavonel", "Quoted", "single");
        // The value opens with a double quote and closes with a single one; only a matching pair
        // is taken off.
        row("mismatched quotes kept", "Pavonel", "Mixed", "\"mismatch'");
        row("empty value is empty, not the default", "Pavonel", "Empty", "");
        row("first of two equal keys", "Pavonel", "Dup", "first");
        row("blanks around the key asked for", "Pavonel", " \tSpaced Key  ", "v");
        row("line ending LF only", "Pavonel", "LfOnly", "lf");
        // The line with top comes before the first header, and an empty section name does not
        // reach it.
        row("lines before any section belong to none", "", "top", kMissing);
        row("section name with trail byte 0x5D", QStringLiteral("ゾ"), "k", "zo");
        row("two-byte name", QStringLiteral("ア"), "k", "a");
        row("kana differing only in an ASCII-like trail byte", QStringLiteral("ャ"), "k", kMissing);
        row("full-width letters are not case-folded", QStringLiteral("ａｂ"), "k", kMissing);
        row("full-width letters exact", QStringLiteral("ＡＢ"), "k", "fullwidth");
        row("blanks around a section name", "padded", "k", "padded");
        row("last line without line end", "last", "k", "no line end");
        row("missing key", "Pavonel", "Nothing", kMissing);
        row("missing section", "Other", "Transparent", kMissing);
    }
    void readsString() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeAll(path("read.ini"), readingFixture());
        // Section, key and expected value are all converted, because the functions take and return
        // code page bytes.
        QCOMPARE(readString(path("read.ini"), toAnsi(section), toAnsi(key)), toAnsi(expected));
    }

    void missingFileGivesDefaults() {
        QString file = path("none.ini");
        QCOMPARE(readString(file, "Pavonel", "Image"), kMissing);
        // The result is unsigned, so a default of -1 comes back as 0xFFFFFFFF.
        QCOMPARE(getPrivateProfileInt("Pavonel", "Text", -1, file), 0xFFFFFFFFu);
        QByteArray names(8, '\xAA');
        QCOMPARE(getPrivateProfileSectionNames(names.data(), 8, file), 0u);
        // An empty list is still closed by two NULs, although the returned count is 0.
        QCOMPARE(names.left(2), QByteArray("\0\0", 2));
    }

    void readsInteger_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("decimal") << QByteArray("v=42") << 42u;
        QTest::newRow("stops at first non-digit") << QByteArray("v=12abc") << 12u;
        QTest::newRow("hex prefix") << QByteArray("v=0x1F") << 31u;
        QTest::newRow("hex prefix upper case") << QByteArray("v=0X1f") << 31u;
        // The result is unsigned: -5 comes back as 2^32 - 5, which is 4294967291.
        QTest::newRow("negative wraps") << QByteArray("v=-5") << quint32(-5);
        QTest::newRow("negative hex") << QByteArray("v=-0x10") << quint32(-16);
        QTest::newRow("plus sign") << QByteArray("v=+7") << 7u;
        // 4294967297 is 2^32 + 1, so 1 remains.
        QTest::newRow("modulo 2^32") << QByteArray("v=4294967297") << 1u;
        QTest::newRow("top bit set") << QByteArray("v=4294967295") << 0xFFFFFFFFu;
        // In code page 932 these digits are two-byte characters, so the value does not begin with
        // an ASCII digit and gives 0.
        QTest::newRow("full-width digits") << toAnsi(QStringLiteral("v=１２")) << 0u;
        // A value without digits gives 0. The default of 77 is for an empty value or a missing
        // key.
        QTest::newRow("no digits") << QByteArray("v=abc") << 0u;
        QTest::newRow("quoted") << QByteArray("v=\"256\"") << 256u;
        QTest::newRow("blanks") << QByteArray("v =  8  ") << 8u;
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
        // The size includes the closing NUL: abcdef needs 7 bytes, and with 6 only abcde fits.
        QTest::newRow("exactly size - 1") << "v" << 7u << QByteArray("abcdef");
        QTest::newRow("one too long") << "v" << 6u << QByteArray("abcde");
        QTest::newRow("size 1 gives empty") << "v" << 1u << QByteArray();
        // The value is four bytes long and a size of 4 leaves room for three, so the first byte of
        // the second character is left on its own.
        QTest::newRow("cut inside a two-byte character") << "j" << 4u << QByteArray("\x89\xe6\x91");
        QTest::newRow("default is cut too") << "none" << 4u << QByteArray("<mi");
    }
    void cutsStringToBuffer() {
        QFETCH(QString, key);
        QFETCH(quint32, size);
        QFETCH(QByteArray, expected);
        writeAll(path("cut.ini"), "[s]\r\nv=abcdef\r\nj=" + toAnsi(QStringLiteral("画像")));
        // One byte more than the function is told about. It serves as a guard and must still be
        // 0xAA at the end.
        QByteArray buffer(size + 1, '\xAA');
        std::uint32_t n = getPrivateProfileString("s", toAnsi(key), kMissing, buffer.data(), size,
                                                  path("cut.ini"));
        QCOMPARE(buffer.left(n), expected);
        QCOMPARE(buffer[n], '\0');
        QCOMPARE(buffer[size], '\xAA'); // nothing written past the buffer
    }

    void sizeZeroTouchesNothing() {
        writeAll(path("zero.ini"), "[s]\r\nv=abc\r\n");
        char c = 'x';
        // A size of 0 leaves no room even for the NUL, so the count is 0 and the byte keeps its x.
        QCOMPARE(getPrivateProfileString("s", "v", "", &c, 0, path("zero.ini")), 0u);
        QCOMPARE(c, 'x');
    }

    void listsSectionsAndEntries() {
        writeAll(path("list.ini"),
                 "[a]\r\nk1=1\r\n; note\r\n\r\n k2 = \"2\" \r\nbare\r\n[b]\r\n[A]\r\n");
        QByteArray entries(64, '\xAA');
        std::uint32_t n = getPrivateProfileSection("A", entries.data(), 64, path("list.ini"));
        // The request for A is answered by [a], the first match, and not by the empty [A] at the
        // end. The note and the empty line are dropped and blanks are trimmed, but the quotes
        // stay, unlike in a read of a single string. With one NUL for each entry the lengths are 5
        // + 7 + 5 = 17; the NUL that closes the list is not counted.
        QCOMPARE(entries.left(n + 1), QByteArray("k1=1\0k2=\"2\"\0bare\0\0", 18));
        QCOMPARE(n, 17u);

        QByteArray names(64, '\xAA');
        n = getPrivateProfileSectionNames(names.data(), 64, path("list.ini"));
        // Every header is listed as spelled, even though a and A are the same section in a lookup.
        QCOMPARE(names.left(n + 1), QByteArray("a\0b\0A\0\0", 7));
    }

    void cutsListToBuffer_data() {
        QTest::addColumn<quint32>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<quint32>("returned");
        // Two entries of 5 bytes with their NULs and one closing NUL make 11, and 10 is returned.
        // Once the list has to be cut, the last two bytes are NULs and the result is the size less
        // 2, so a size of 10 returns 8.
        QTest::newRow("whole list fits") << 11u << QByteArray("k1=1\0k2=2\0\0", 11) << 10u;
        QTest::newRow("last item cut") << 10u << QByteArray("k1=1\0k2=\0\0", 10) << 8u;
        QTest::newRow("cut to one byte") << 8u << QByteArray("k1=1\0k\0\0", 8) << 6u;
        QTest::newRow("first item cut") << 4u << QByteArray("k1\0\0", 4) << 2u;
        QTest::newRow("size 2") << 2u << QByteArray("\0\0", 2) << 0u;
    }
    void cutsListToBuffer() {
        QFETCH(quint32, size);
        QFETCH(QByteArray, expected);
        QFETCH(quint32, returned);
        writeAll(path("cutlist.ini"), "[s]\r\nk1=1\r\nk2=2\r\n");
        QByteArray buffer(size, '\xAA');
        QCOMPARE(getPrivateProfileSection("s", buffer.data(), size, path("cutlist.ini")), returned);
        // The buffer has exactly the given size and is compared whole, so a closing NUL that was
        // not written would show up as 0xAA.
        QCOMPARE(buffer, expected);
    }

    void writes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("section");
        // An absent optional differs from one holding an empty string. No value deletes the key,
        // no key deletes the whole section, while an empty string writes the key with nothing
        // after the equals sign.
        QTest::addColumn<std::optional<QByteArray>>("key");
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<QByteArray>("after");
        using O = std::optional<QByteArray>;
        // The lines of [Other] end in LF only and a blank line separates the sections, which shows
        // whether a write leaves such details alone.
        const QByteArray original = toAnsi(
            QStringLiteral("; 設定\r\n[Pavonel]\r\nTRANSPARENT=0\r\nImage=C:\\画像\\a.jpg\r\n\r\n"
                           "[Other]\nx=1\n"));
        QTest::newRow("new file") << kMissing << QByteArray("Pavonel") << O("Transparent") << O("1")
                                  << QByteArray("[Pavonel]\r\nTransparent=1\r\n");
        // The expected text is built on a copy, since replace changes its array in place. The key
        // stays TRANSPARENT although the call spells it Transparent.
        QTest::newRow("replace keeps every other byte and the key's spelling")
            << original << QByteArray("pavonel") << O("Transparent") << O("1")
            << QByteArray(original).replace("TRANSPARENT=0", "TRANSPARENT=1");
        // The new line goes right after Image, ahead of the blank line that separates the
        // sections.
        QTest::newRow("new key after the section's last line")
            << original << QByteArray("Pavonel") << O("Text") << O("1")
            << QByteArray(original).replace("a.jpg\r\n", "a.jpg\r\nText=1\r\n");
        QTest::newRow("new section at the end")
            << original << QByteArray("New") << O("k") << O("v") << original + "[New]\r\nk=v\r\n";
        QTest::newRow("last line without line end gets one")
            << QByteArray("[a]\r\nk=1") << QByteArray("a") << O("m") << O("2")
            << QByteArray("[a]\r\nk=1\r\nm=2\r\n");
        QTest::newRow("delete key") << original << QByteArray("Pavonel") << O("image") << O()
                                    << QByteArray(original).replace(
                                           toAnsi(QStringLiteral("Image=C:\\画像\\a.jpg\r\n")), "");
        QTest::newRow("delete missing key changes nothing")
            << original << QByteArray("Pavonel") << O("none") << O() << original;
        // The blank line after the last entry goes together with its section.
        QTest::newRow("delete section") << original << QByteArray("PAVONEL") << O() << O()
                                        << toAnsi(QStringLiteral("; 設定\r\n[Other]\nx=1\n"));
        QTest::newRow("empty value is written") << QByteArray("[a]\r\nk=1\r\n") << QByteArray("a")
                                                << O("k") << O("") << QByteArray("[a]\r\nk=\r\n");
    }
    void writes() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, section);
        QFETCH(std::optional<QByteArray>, key);
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(QByteArray, after);
        QString file = path("write.ini");
        // The rows share this path, so the file of the row before has to go; otherwise the row for
        // a new file could start with an old one.
        QFile::remove(file);
        if (before != kMissing)
            writeAll(file, before);
        QVERIFY(writePrivateProfileString(section, key, value, file));
        QCOMPARE(readAll(file), after);
    }

    void writeLeavesNoTemporaryFiles() {
        // A folder of its own, so that the listing below holds nothing from the other tests.
        QTemporaryDir dir;
        QString file = dir.filePath("Pavonel.ini");
        writeAll(file, "[Pavonel]\r\n");
        // Each pass replaces the value of the one before, so a single k with the value 2 is left.
        for (int i = 0; i < 3; ++i)
            QVERIFY(writePrivateProfileString("Pavonel", "k", QByteArray::number(i), file));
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
        // Written as it stands, this value would end its line and open another section, so the
        // whole write is refused.
        QTest::newRow("line break in value would add lines")
            << "refused.ini" << QByteArray("Image") << QByteArray("/a\r\n[Evil]\r\nx=1");
        QTest::newRow("line break in key")
            << "refused.ini" << QByteArray("a\nb") << QByteArray("v");
        // The dot leads to the temporary folder itself, which cannot be written as a file.
        QTest::newRow("file is a folder") << "." << QByteArray("k") << QByteArray("v");
    }
    void refusedWrites() {
        QFETCH(QString, file);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const QByteArray before = "[Pavonel]\r\nImage=/pictures/a.jpg\r\n";
        writeAll(path("refused.ini"), before);
        QVERIFY(!writePrivateProfileString("Pavonel", key, value, path(file)));
        // Checked for each row, also where the target is another path. The line below makes sure
        // that a refused write does not create the missing folders.
        QCOMPARE(readAll(path("refused.ini")), before);
        QVERIFY(!QFile::exists(path("no")));
    }

    void survivesFilesThatAreNoText() {
        // Random bytes (NULs and invalid lead bytes among them), then a line of a megabyte.
        QRandomGenerator rng(932);
        // These are 65536 bytes, and the fixed seed of the generator makes them the same in each
        // run.
        QByteArray garbage(1 << 16, '\0');
        for (char& c : garbage)
            c = char(rng.bounded(256));
        // The leading CR LF puts the header on a line of its own, whatever the random bytes end
        // with.
        garbage += "\r\n[Pavonel]\r\nLong=" + QByteArray(1 << 20, 'x') + "\r\n";
        QString file = path("garbage.ini");
        writeAll(file, garbage);

        // readString passes a size of 32767, and one byte of it goes to the closing NUL.
        QCOMPARE(readString(file, "Pavonel", "Long").size(), 32766);
        // The value is there but begins with x, so the result is 0 and not the default of 5.
        QCOMPARE(getPrivateProfileInt("Pavonel", "Long", 5, file), 0u);
        QByteArray names(32767, '\0');
        QVERIFY(getPrivateProfileSectionNames(names.data(), 32767, file) < 32767u);
        QByteArray section(32767, '\0');
        // The entry is far longer than the buffer, so the list is cut and two bytes go to its
        // closing NULs: 32767 - 2.
        QCOMPARE(getPrivateProfileSection("Pavonel", section.data(), 32767, file), 32765u);

        QVERIFY(writePrivateProfileString("Pavonel", "Text", "1", file));
        QByteArray after = readAll(file);
        // Text=1 with its CR LF takes 8 bytes, and nothing else may grow or shrink.
        QCOMPARE(after.size(), garbage.size() + 8);
        // Leaves out the last CR LF, which the next check covers together with the new line.
        QVERIFY(after.startsWith(garbage.left(garbage.size() - 2)));
        QVERIFY(after.endsWith("x\r\nText=1\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
