/*
 * Exercises reading, writing, deleting and listing through cIniFile against real files in a
 * temporary folder, comparing the bytes on disk as well as the returned values. init rewrites the
 * same file before each test function and each data row, then points the shared m_ini at it, so a
 * test may change the file or the section freely. Tests that need other contents overwrite the
 * file under the name m_ini already holds, which also shows that a call sees what is on disk at
 * that moment.
 */
#include "platform/values/codepage.h"
#include "settings/cIniFile.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::kFalse;
using platform::kTrue;
using platform::codepage::toAnsi;
using settings::cIniFile;
using support::readAll;
using support::writeAll;

namespace {

// A settings file as this program has always written it: code page 932, CR LF, a Japanese path.
QByteArray originalFile() {
    // The blank line and the second section matter: the delete tests show which bytes go with the
    // first section, and the list tests read the entries a and b.
    return toAnsi(QStringLiteral("[Pavonel]\r\n"
                                 "Transparent=1\r\n"
                                 "Image=C:\\Documents\\写真\\富士山（夕景）.jpg\r\n"
                                 "Text=0\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "a=1\r\n"
                                 "b=2\r\n"));
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One object serves the whole run; init sets its file name and section again, so a section
    // changed by one test does not reach the next.
    cIniFile m_ini;

private slots:
    void init() {
        writeAll(m_dir.filePath("Pavonel.ini"), originalFile());
        m_ini.setFileName(m_dir.filePath("Pavonel.ini"));
        m_ini.setSection("Pavonel");
    }

    void newObjectIsEmpty() {
        cIniFile fresh;
        QVERIFY(fresh.FileName().isEmpty());
        QVERIFY(fresh.Section().isEmpty());
    }

    void getString_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("double-byte value comes back whole")
            << "Image"
            << "" << QStringLiteral("C:\\Documents\\写真\\富士山（夕景）.jpg");
        QTest::newRow("missing key with empty default") << "Nothing"
                                                        << ""
                                                        << "";
        QTest::newRow("missing key with default") << "Nothing"
                                                  << "dflt"
                                                  << "dflt";
        // The default "x" differs from the stored "0", so returning the default by mistake would
        // show.
        QTest::newRow("present key") << "Text"
                                     << "x"
                                     << "0";
    }
    void getString() {
        QFETCH(QString, key);
        QFETCH(QString, defaultValue);
        QFETCH(QString, expected);
        QCOMPARE(m_ini.GetString(key, defaultValue), expected);
    }

    // A key that is present with nothing after its "=" counts as missing: the caller's default
    // comes back, not an empty string.
    void emptyValueGivesDefault() {
        writeAll(m_ini.FileName(), "[Pavonel]\r\nImage=\r\n");
        QCOMPARE(m_ini.GetString("Image", "dflt"), QString("dflt"));
    }

    void longValueIsCutByBytes() {
        // 20000 two-byte characters are 40000 bytes: the buffer keeps 32766 of them whole.
        writeAll(m_ini.FileName(),
                 "[Pavonel]\r\nImage=" + toAnsi(QString(20000, QChar(u'画'))) + "\r\n");
        // 32766 bytes divided by two per character gives 16383 characters, with no half character
        // left at the end.
        QCOMPARE(m_ini.GetString("Image", ""), QString(16383, QChar(u'画')));
    }

    void getInteger_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint16>("defaultValue");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("stored value") << QByteArray("[Pavonel]\r\nText=7\r\n") << qint16(0) << 7;
        // The 16-bit default must be widened with its sign: -1 stays -1 and does not turn into
        // 65535.
        QTest::newRow("missing key keeps a negative default")
            << QByteArray("[Pavonel]\r\n") << qint16(-1) << -1;
        // 4294967295 is 2^32 - 1, all 32 bits set, which read as a signed 32-bit number is -1.
        QTest::newRow("top bit set comes back negative")
            << QByteArray("[Pavonel]\r\nText=4294967295\r\n") << qint16(0) << -1;
        // 256 is 2^8, so a result cut to eight bits would come back as 0.
        QTest::newRow("above 16 bits")
            << QByteArray("[Pavonel]\r\nText=256\r\n") << qint16(0) << 256;
        // Text exists, but in another section; the lookup must not stray there, hence 3 and not 1.
        QTest::newRow("missing section") << QByteArray("[Other]\r\nText=1\r\n") << qint16(3) << 3;
    }
    void getInteger() {
        QFETCH(QByteArray, file);
        QFETCH(qint16, defaultValue);
        QFETCH(qint32, expected);
        writeAll(m_ini.FileName(), file);
        QCOMPARE(m_ini.GetInteger("Text", defaultValue), expected);
    }

    // The whole file is compared, so the order of lines, the CR LF ends, the blank line and the
    // double-byte path must all survive the change of one value.
    void setStringKeepsEveryOtherLine() {
        QCOMPARE(m_ini.SetString("Transparent", "0"), kTrue);
        QByteArray expected = originalFile();
        expected.replace("Transparent=1", "Transparent=0");
        QCOMPARE(readAll(m_ini.FileName()), expected);
        QCOMPARE(m_ini.GetString("Image", ""),
                 QStringLiteral("C:\\Documents\\写真\\富士山（夕景）.jpg"));
    }

    // Writing to a file that does not exist makes it, with the section header first and the key
    // beneath it.
    void setStringCreatesFileInExistingFolder() {
        cIniFile ini;
        ini.setFileName(m_dir.filePath("fresh.ini"));
        ini.setSection("Pavonel");
        QCOMPARE(ini.SetString("Image", QStringLiteral("/home/山田/背景.png")), kTrue);
        QCOMPARE(readAll(ini.FileName()),
                 "[Pavonel]\r\nImage=" + toAnsi(QStringLiteral("/home/山田/背景.png")) + "\r\n");
    }

    // Only the file is made on demand, not its folders: with the parent missing, SetString returns
    // kFalse.
    void setStringReportsFailure() {
        cIniFile ini;
        ini.setFileName(m_dir.filePath("missing/folder/x.ini"));
        ini.setSection("Pavonel");
        QCOMPARE(ini.SetString("Text", "1"), kFalse);
    }

    // Characters that code page 932 lacks are stored as "?", one for each character. The emoji
    // takes two UTF-16 units yet yields a single "?", so the original text cannot be recovered
    // from the file.
    void unmappableTextComesBackReplaced() {
        QCOMPARE(m_ini.SetString("Image", QStringLiteral("/home/josé/😀.jpg")), kTrue);
        QCOMPARE(m_ini.GetString("Image", ""), QStringLiteral("/home/jos?/?.jpg"));
    }

    // The default "gone" proves the key itself is absent, while Text shows that the rest of the
    // section stayed.
    void deleteKeyName() {
        m_ini.DeleteKeyName("Image");
        QCOMPARE(m_ini.GetString("Image", "gone"), QString("gone"));
        QCOMPARE(m_ini.GetString("Text", ""), QString("0"));
    }

    // DeleteSection takes its name by reference: an empty one is replaced by the object's own
    // section, and the caller sees that. The blank line before [Other] goes too, as part of the
    // deleted section.
    void deleteSectionWithEmptyNameUsesSection() {
        QString name;
        m_ini.DeleteSection(name);
        QCOMPARE(name, QString("Pavonel"));
        QCOMPARE(readAll(m_ini.FileName()), QByteArray("[Other]\r\na=1\r\nb=2\r\n"));
    }

    // Section names match in any case: "other" removes [Other]. A name that was given is handed
    // back as it was, not respelled as in the file.
    void deleteSectionByName() {
        QString name = "other";
        m_ini.DeleteSection(name);
        QCOMPARE(name, QString("other"));
        QCOMPARE(m_ini.GetString("Text", ""), QString("0"));
        m_ini.setSection("Other");
        QCOMPARE(m_ini.GetString("a", "gone"), QString("gone"));
    }

    void lists_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("count");
        QStringList big{"x", "y", "z", "w"};
        QTest::newRow("entries in file order")
            << "Other" << false << QStringList{} << QStringList{"a=1", "b=2"} << 2;
        QTest::newRow("larger array shrinks")
            << "Other" << false << big << QStringList{"a=1", "b=2"} << 2;
        // With nothing found, the count is 0 and the caller's array keeps its old contents, so
        // callers must go by the count.
        QTest::newRow("missing section leaves array") << "None" << false << big << big << 0;
        // Listing the section names does not depend on the object's section, which is empty here.
        QTest::newRow("section names") << "" << true << big << QStringList{"Pavonel", "Other"} << 2;
    }
    void lists() {
        QFETCH(QString, section);
        QFETCH(bool, names);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, count);
        m_ini.setSection(section);
        QStringList array = before;
        // The names column picks the method; both fill the array passed in and return the number
        // of entries.
        QCOMPARE(names ? m_ini.FoldernumSection(array) : m_ini.EnumSectionString(array), count);
        QCOMPARE(array, after);
    }

    // More names than the buffer holds, one of them ending right before the buffer's last byte:
    // the list stops there, and nothing is written past the buffer.
    void longListIsCutToTheBuffer() {
        QByteArray file;
        for (int i = 1; i <= 2730; ++i) // 2730 names of 12 bytes with their NULs: 32760 bytes
            file += "[Section" + QByteArray::number(i).rightJustified(4, '0') + "]\r\n";
        file += "[Abcde]\r\n"; // its NUL is the buffer's byte 32766 of 32767
        // These names come after the buffer is full, so none of them may appear in the result.
        for (int i = 1; i <= 1000; ++i)
            file += "[More" + QByteArray::number(i) + "]\r\n";
        writeAll(m_ini.FileName(), file);
        QStringList names;
        // 2730 numbered names and Abcde make 2731; the last numbered one is at index 2729.
        QCOMPARE(m_ini.FoldernumSection(names), 2731);
        QCOMPARE(names[2729], QString("Section2730"));
        QCOMPARE(names.last(), QString("Abcde"));
    }

    // An empty file behaves like a missing section: count 0 and the array left alone.
    void emptyFileListsNothing() {
        writeAll(m_ini.FileName(), "");
        QStringList array{"kept"};
        QCOMPARE(m_ini.FoldernumSection(array), 0);
        QCOMPARE(array, QStringList{"kept"});
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_cIniFile.moc"
