/*
 * Checks how tray icon data is laid out as a byte record and what happens when such a record is
 * handed to notifyIcon. The layout tests compare the output of toAnsi byte by byte. The others
 * build records with toAnsi, pass them on and look at the icons and tooltips that a
 * ScopedRecordingDesktop has collected, so the desktop has to be in place before the call.
 */
#include "platform/forms/desktop.h"
#include "platform/forms/tray.h"

#include <QTest>

using platform::tray::NotifyIconData;

class TestTray : public QObject {
    Q_OBJECT
private slots:
    void layout() {
        // The record is 88 bytes: six numbers of 4 bytes make 24, and the tip has the other 64.
        NotifyIconData d{88, 0x01020304, 1, 7, 512, 9, QStringLiteral("Pavonel")};
        const QByteArray r = platform::tray::toAnsi(d);
        QCOMPARE(r.size(), 88);
        // Numbers are stored low byte first, so 0x01020304 becomes 04 03 02 01 and 512, which is
        // 0x200, becomes 00 02 00 00.
        QCOMPARE(r.left(24), QByteArray::fromHex("58000000"
                                                 "04030201"
                                                 "01000000"
                                                 "07000000"
                                                 "00020000"
                                                 "09000000"));
        QCOMPARE(r.mid(24, 8), QByteArray("Pavonel\0", 8));
        // "Pavonel" and its NUL take 8 bytes of the tip, and the remaining 56 must be zero.
        QCOMPARE(r.mid(32), QByteArray(56, '\0'));
    }

    void tipInTheAnsiCodePage_data() {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Japanese: two bytes a character")
            << QStringLiteral("起動") << QByteArray("\x8B\x4E\x93\xAE");
        // A tip of 70 characters fills all 64 bytes, which leaves no room for a NUL, and the
        // record stays at 88 bytes.
        QTest::newRow("longer than 64 bytes is cut") << QString(70, u'x') << QByteArray(64, 'x');
    }
    void tipInTheAnsiCodePage() {
        QFETCH(QString, tip);
        QFETCH(QByteArray, bytes);
        const QByteArray r = platform::tray::toAnsi(NotifyIconData{88, 0, 0, 0, 0, 0, tip});
        QCOMPARE(r.size(), 88);
        QCOMPARE(r.mid(24, bytes.size()), bytes);
    }

    // The tooltip ends at the NUL; the blanks behind it are never shown.
    void addShowsIconAndTipUpToTheNul_data() {
        QTest::addColumn<uint>("message");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("tooltips");
        QTest::newRow("add with icon and tip") << 0u << 7u << 1 << QStringList{"Pavonel"};
        // Flags 3 lack the bit 4 that is set in 7. The icon is still shown, so the list holds one
        // empty tooltip, while an empty list means that nothing was shown.
        QTest::newRow("add without the tip flag") << 0u << 3u << 1 << QStringList{""};
        QTest::newRow("another message does nothing") << 2u << 7u << 0 << QStringList{};
    }
    void addShowsIconAndTipUpToTheNul() {
        QFETCH(uint, message);
        QFETCH(uint, flags);
        QFETCH(int, result);
        QFETCH(QStringList, tooltips);
        platform::ScopedRecordingDesktop desktop;
        const QIcon icon(QStringLiteral(":/pavonel.png"));
        // The record carries the icon as a number from iconHandle, and notifyIcon has to find the
        // same icon again from it.
        NotifyIconData d{88,
                         1,
                         1,
                         flags,
                         512,
                         platform::tray::iconHandle(icon),
                         (QStringLiteral("Pavonel") + QChar(u'\0')).leftJustified(64, u' ')};
        QByteArray record = platform::tray::toAnsi(d);
        QCOMPARE(platform::tray::notifyIcon(message, record), result);
        QCOMPARE(desktop.trayTooltips, tooltips);
        // A call that returns 0 has recorded no icon, and front() must not be called on an empty
        // list.
        if (result)
            QCOMPARE(desktop.trayIcons.front().cacheKey(), icon.cacheKey());
    }

    void unknownIconOrSizeIsRefused() {
        platform::ScopedRecordingDesktop desktop;
        QByteArray unknownIcon = platform::tray::toAnsi({88, 1, 1, 7, 512, 0xFFFF, "x"});
        QCOMPARE(platform::tray::notifyIcon(platform::tray::kNimAdd, unknownIcon), 0);
        // Flags 4 ask for the tip without an icon, so the size of 100 is what gets this record
        // refused and not the icon number 0.
        QByteArray wrongSize = platform::tray::toAnsi({100, 1, 1, 4, 512, 0, "x"});
        QCOMPARE(platform::tray::notifyIcon(platform::tray::kNimAdd, wrongSize), 0);
        QVERIFY(desktop.trayTooltips.isEmpty());
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
