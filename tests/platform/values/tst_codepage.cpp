/*
 * Checks the conversion between Qt strings and the bytes of code page 932 in both directions,
 * together with ansiLength. Two tables hold the single cases, and a last test sends a long text
 * there and back. What cannot be converted becomes a question mark, and the characters next to it
 * must survive.
 */
#include "platform/values/codepage.h"

#include <QTest>

using namespace platform::codepage;

class TestCodepage : public QObject {
    Q_OBJECT
private slots:
    void toAnsi_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "Pavonel.ini" << QByteArray("Pavonel.ini");
        QTest::newRow("backslash stays a backslash") << "a\\b" << QByteArray("a\\b");
        QTest::newRow("kanji") << QStringLiteral("画像") << QByteArray("\x89\xe6\x91\x9c");
        // The second byte equals an ASCII backslash, yet it is part of the character.
        QTest::newRow("trail byte 0x5c") << QStringLiteral("ソ") << QByteArray("\x83\x5c");
        QTest::newRow("half-width kana is one byte") << QStringLiteral("ｱ") << QByteArray("\xb1");
        QTest::newRow("full-width stop") << QStringLiteral("．") << QByteArray("\x81\x44");
        QTest::newRow("unmappable letter") << QStringLiteral("josé") << QByteArray("jos?");
        // The emoji is two UTF-16 units but one character, hence a single question mark.
        QTest::newRow("surrogate pair is one ?") << QStringLiteral("a😀b") << QByteArray("a?b");
        QTest::newRow("lone high surrogate keeps the next character")
            << QString(QChar(0xD849)) + "A" << QByteArray("?A");
        // The lone unit gives the first question mark and the pair after it the second.
        QTest::newRow("lone high surrogate before a pair")
            << QString(QChar(0xD849)) + QStringLiteral("😀") << QByteArray("??");
        QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) + "B" << QByteArray("?B");
        QTest::newRow("lone high surrogate at the end")
            << "a" + QString(QChar(0xD849)) << QByteArray("a?");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void toAnsi() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(platform::codepage::toAnsi(text), bytes);
        // ansiLength has to agree with the real conversion, replaced characters included.
        QCOMPARE(ansiLength(text), bytes.size());
    }

    void fromAnsi_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("kanji and ascii")
            << QByteArray("C:\\\x89\xe6\x91\x9c.jpg") << QStringLiteral("C:\\画像.jpg");
        // 0x81 opens a two-byte character that a space cannot complete, so only the first byte is
        // replaced.
        QTest::newRow("stray lead byte keeps next char")
            << QByteArray("\x81 a") << QStringLiteral("? a");
        QTest::newRow("lead byte at end") << QByteArray("ab\x82") << QStringLiteral("ab?");
        // The length of 3 is given because the array would otherwise end at the zero byte.
        QTest::newRow("nul kept") << QByteArray("a\0b", 3)
                                  << QString(QStringLiteral("a") + QChar(0) + u'b');
    }
    void fromAnsi() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(platform::codepage::fromAnsi(bytes), text);
    }

    void longTextRoundTrips() {
        // Longer than the converter's internal chunk, mixing one- and two-byte characters.
        QString text = QStringLiteral("起動中abc").repeated(1000);
        QCOMPARE(platform::codepage::fromAnsi(platform::codepage::toAnsi(text)), text);
        // Each repeat has three two-byte and three one-byte characters, which makes 9 bytes.
        QCOMPARE(ansiLength(text), 9 * 1000);
    }
};

QTEST_GUILESS_MAIN(TestCodepage)
#include "tst_codepage.moc"
