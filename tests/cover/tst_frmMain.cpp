#include "cover/controls.h"
#include "cover/frmMain.h"
#include "cover/frmMain2.h"
#include "cover/mIcon.h"
#include "fixture.h"
#include "menus/frmVer.h"
#include "platform/system/commandline.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

using cover::frmMain;
using cover::frmMain2;
using platform::forms::instance;
using platform::forms::loadedInstance;
using startup::gSetting;

// Qt needs the type declared as a metatype before it can be a column of a test table and be read
// back with QFETCH.
Q_DECLARE_METATYPE(platform::screen::Metrics)

class TestFrmMain : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::Cover> m_fx;

private slots:
    // Qt Test calls this before each row, not once per function, so a row always starts with
    // cleared settings, the 1920 × 1080 screen and an empty message list.
    void init() { m_fx = std::make_unique<fixture::Cover>(); }
    // Runs after a failed row too. The command-line text is not the fixture's to restore, so it is
    // put back here; the fixture's destructor then unloads the windows.
    void cleanup() {
        platform::commandline::overrideText(std::nullopt);
        m_fx.reset();
    }

    void coversTheWholeScreen() {
        frmMain& f = m_fx->showCover(0, 0, QString());
        // The full monitor and not its 1040-pixel-high work area: the cover lies over the panel as
        // well.
        QCOMPARE(f.geometry(), QRect(0, 0, 1920, 1080));
        QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(f.windowTitle(), QStringLiteral("Form1"));
        QVERIFY(!f.windowIcon().isNull());
    }

    // What Load makes of the settings; pixels on the fake 1920 × 1080 screen with its bottom
    // panel (work area 1040 px high).
    void load_data() {
        QTest::addColumn<int>("transparent");
        QTest::addColumn<int>("text");
        QTest::addColumn<QString>("image"); // "bmp", "jpg", "missing", "text" or ""
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<bool>("backMark");
        QTest::addColumn<bool>("textMark");
        QTest::addColumn<bool>("band");
        QTest::addColumn<QRect>("ime");
        QTest::addColumn<int>("messages");
        QTest::newRow("first start: opaque, no picture, no band")
            << 0 << 0 << "" << false << false << false << false << QRect(0, 0, 1920, 1080) << 0;
        QTest::newRow("translucent, bitmap, band where the panel is")
            << 1 << 1 << "bmp" << true << true << true << true << QRect(0, 0, 1920, 1040) << 0;
        QTest::newRow("JPEG, band off")
            << 0 << 0 << "jpg" << false << false << false << false << QRect(0, 0, 1920, 1080) << 0;
        QTest::newRow("values other than 1 act as 0")
            << 2 << 7 << "jpg" << false << false << false << false << QRect(0, 0, 1920, 1080) << 0;
        QTest::newRow("missing picture: message, designed picture area, band mark clear")
            << 1 << 1 << "missing" << true << true << false << false << QRect(0, 0, 632, 486) << 1;
        QTest::newRow("file that is no picture: the same")
            << 0 << 1 << "text" << false << false << false << false << QRect(0, 0, 632, 486) << 1;
    }
    void load() {
        QFETCH(int, transparent);
        QFETCH(int, text);
        QFETCH(QString, image);
        QString path;
        if (image == u"bmp" || image == u"jpg")
            path = m_fx->picture("p." + image, image == u"bmp" ? "BMP" : "JPEG");
        else if (image == u"missing")
            path = m_fx->dir.filePath("gone.jpg");
        else if (image == u"text")
            path = m_fx->notAPicture("notes.jpg");

        frmMain& f = m_fx->showCover(std::uint8_t(transparent), std::uint8_t(text), path);
        auto& ver = instance<menus::frmVer>();
        QFETCH(bool, translucent);
        QFETCH(bool, backMark);
        QFETCH(bool, textMark);
        QFETCH(bool, band);
        QFETCH(QRect, ime);
        QFETCH(int, messages);
        QCOMPARE(f.windowOpacity() < 0.01, translucent);
        QCOMPARE(ver.btnBack->isChecked(), backMark);
        QCOMPARE(ver.btnText->isChecked(), textMark);
        QCOMPARE(f.lblBack->isVisible(), band);
        QCOMPARE(f.lblText->isVisible(), band);
        QCOMPARE(f.ime->geometry(), ime);
        QCOMPARE(f.ime->hasPicture(), image == u"bmp" || image == u"jpg");
        QCOMPARE(int(m_fx->desktop.messages.size()), messages);
        if (messages) {
            QCOMPARE(m_fx->desktop.messages[0].icon, platform::MessageIcon::Critical);
            QVERIFY(m_fx->desktop.messages[0].text.contains(path));
        }
        QCOMPARE(gSetting.strImage, path); // the stored path stays until another is chosen
    }

    void bandGeometryAtLoad() {
        frmMain& f = m_fx->showCover(0, 1, QString());
        // The band starts at the bottom of the work area and is as high as the work area, so it
        // reaches far below the screen and only its upper 40 pixels are seen.
        QCOMPARE(f.lblBack->geometry(), QRect(0, 1040, 1920, 1040));
        // The text starts at 900 twips, which at 15 twips per pixel is 60.
        QCOMPARE(f.lblText->pos(), QPoint(60, 1040));
        QVERIFY(f.lblText->width() > 100); // sized to its caption
    }

    // The picture is scaled once per size change and never on a repaint; the original goes.
    void pictureScaledOncePerSize() {
        // The 64 × 48 picture is stretched to the window without keeping its proportions.
        frmMain& f = m_fx->showCover(0, 0, m_fx->picture("p.jpg", "JPEG"));
        QCOMPARE(f.ime->scaledSize(), QSize(1920, 1080));
        QVERIFY(f.ime->source()->holds(QSize(1920, 1080)));
        // Taken after the load, so that the counts below show only what repaints and the new size
        // add.
        const int scalings = f.ime->scalings();
        for (int i = 0; i < 3; ++i)
            f.ime->repaint();
        QCOMPARE(f.ime->scalings(), scalings);
        // Turned on by command, the band starts at 95.5 % of the screen height: 1080 × 0.955 =
        // 1031.4, so the picture shrinks to 1031 pixels and needs exactly one more scaling.
        f.setBandByCommand(true);
        QCOMPARE(f.ime->scaledSize(), QSize(1920, 1031));
        QCOMPARE(f.ime->scalings(), scalings + 1);
    }

    // The expected column is the width of the work area: 1920 when the panel lies along the
    // bottom, 1920 − 40 = 1880 when it stands at the right.
    void marqueeReentersAtTheWorkAreaWidth_data() {
        QTest::addColumn<platform::screen::Metrics>("screen");
        QTest::addColumn<int>("reentry");
        QTest::newRow("panel at the bottom: the screen's right edge")
            << fixture::panelBottom() << 1920;
        QTest::newRow("panel at the right: the panel's left edge") << fixture::panelRight() << 1880;
    }
    void marqueeReentersAtTheWorkAreaWidth() {
        QFETCH(platform::screen::Metrics, screen);
        QFETCH(int, reentry);
        platform::screen::overrideMetrics(screen);
        frmMain& f = m_fx->showCover(0, 1, QString());
        f.Timer1_Timer();
        // One step is 20 twips: 900 − 20 = 880, and 880 / 15 = 58.67 rounds to 59.
        QCOMPARE(f.lblText->x(), 59); // 880 twips
        int steps = 1;
        // The text starts left of the re-entry point and moves left, so it can be found there only
        // by coming back in. The limit turns a text that never returns into a failed comparison
        // below instead of an endless loop.
        while (f.lblText->x() != reentry && steps < 10000) {
            f.Timer1_Timer();
            ++steps;
        }
        QCOMPARE(f.lblText->x(), reentry);
        // It leaves only once its right edge has passed 0.
        QVERIFY(steps * 20 > 900 + int(platform::screen::toTwipsX(f.lblText->width())));
        // Coming back in neither stops the timer nor changes its pace.
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.Timer1->interval(), 10);
    }

    void keys_data() {
        QTest::addColumn<bool>("stars"); // the star-field window rather than the picture one
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("closes");
        // Both windows have to treat the keys alike, so the same seven rows are made for each. The
        // prefix keeps the row names distinct.
        for (bool stars : {false, true}) {
            const char* w = stars ? "star field: " : "picture: ";
            QTest::addRow("%sEsc closes and ends the program", w)
                << stars << int(Qt::Key_Escape) << 0 << false << true;
            QTest::addRow("%sa letter beeps", w) << stars << int(Qt::Key_A) << 0 << false << false;
            QTest::addRow("%sShift alone beeps", w)
                << stars << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << false << false;
            QTest::addRow("%sAlt alone beeps", w)
                << stars << int(Qt::Key_Alt) << int(Qt::AltModifier) << false << false;
            // QWidget normally uses Tab to move the focus before keyPressEvent() sees it, so a
            // window that handles keys only there would stay silent.
            QTest::addRow("%sTab beeps, not spent on focus", w)
                << stars << int(Qt::Key_Tab) << 0 << false << false;
            QTest::addRow("%sa held key beeps at each repeat", w)
                << stars << int(Qt::Key_Space) << 0 << true << false;
            QTest::addRow("%sCtrl+Esc is still Esc", w)
                << stars << int(Qt::Key_Escape) << int(Qt::ControlModifier) << false << true;
        }
    }
    void keys() {
        QFETCH(bool, stars);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, closes);
        // The base type both windows share, so that one sequence of checks serves either.
        platform::forms::Form* form = nullptr;
        if (stars) {
            form = &instance<frmMain2>();
        } else {
            form = &m_fx->showCover(0, 0, QString());
        }
        form->show();
        // The event is built by hand because it has to carry the auto-repeat flag. sendEvent()
        // delivers it before returning, so isAccepted() can be read straight afterwards.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), repeat);
        QCoreApplication::sendEvent(form, &press);
        QVERIFY(press.isAccepted());
        // Closing may leave deletions and other work posted to the event loop. They have to run
        // before the loaded windows and program ends are counted.
        fixture::flushDeferred();
        // The outcomes exclude each other: a closing key makes no beep, unloads the last window
        // and ends the program once, while another key beeps once and leaves the window loaded.
        QCOMPARE(m_fx->desktop.beeps, closes ? 0 : 1);
        QCOMPARE(platform::forms::loadedForms().empty(), closes);
        QCOMPARE(m_fx->programEnds, closes ? 1 : 0);
    }

    // Only the right button on the picture, the band or the text opens `menu`.
    void pictureRightClick_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right on the picture") << "ime" << int(Qt::RightButton) << true;
        QTest::newRow("right on the band") << "lblBack" << int(Qt::RightButton) << true;
        QTest::newRow("right on the text") << "lblText" << int(Qt::RightButton) << true;
        QTest::newRow("left on the picture") << "ime" << int(Qt::LeftButton) << false;
        QTest::newRow("middle on the band") << "lblBack" << int(Qt::MiddleButton) << false;
        QTest::newRow("right on the bare window") << "window" << int(Qt::RightButton) << false;
    }
    void pictureRightClick() {
        QFETCH(QString, target);
        QFETCH(int, button);
        QFETCH(bool, opens);
        // A picture that failed to load leaves the window's own surface bare below the
        // designed picture area.
        frmMain& f =
            m_fx->showCover(1, 1, target == u"window" ? m_fx->dir.filePath("gone.bmp") : QString());
        if (target != u"window")
            f.setBandByCommand(true);
        QWidget* w = target == u"ime"       ? static_cast<QWidget*>(f.ime)
                     : target == u"lblBack" ? static_cast<QWidget*>(f.lblBack)
                     : target == u"lblText" ? static_cast<QWidget*>(f.lblText)
                                            : static_cast<QWidget*>(&f);
        const QPoint at = target == u"window" ? QPoint(1000, 800) : QPoint(5, 5);
        QTest::mouseClick(w, Qt::MouseButton(button), {}, at);
        QMenu* menu = instance<menus::frmVer>().menu;
        QCOMPARE(menu->isVisible(), opens);
        menu->hide();
    }

    void starsRightClick_data() {
        QTest::addColumn<bool>("onDot");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right on the black surface") << false << int(Qt::RightButton) << true;
        QTest::newRow("left on the black surface") << false << int(Qt::LeftButton) << false;
        QTest::newRow("right on a dot") << true << int(Qt::RightButton) << false;
    }
    void starsRightClick() {
        QFETCH(bool, onDot);
        QFETCH(int, button);
        QFETCH(bool, opens);
        frmMain2& f = instance<frmMain2>();
        f.show();
        QVERIFY(!loadedInstance<menus::frmVer>()); // loaded by the first right click only
        QPoint at = f.lblStar[3].rect().center();
        if (!onDot) {
            at = QPoint(1, 1);
            while (std::any_of(f.lblStar.begin(), f.lblStar.end(),
                               [&](const cover::DrawnLabel& s) { return s.rect().contains(at); }))
                at += QPoint(7, 3);
        }
        QTest::mouseClick(&f, Qt::MouseButton(button), {}, at);
        auto* ver = loadedInstance<menus::frmVer>();
        QCOMPARE(ver && ver->menu2->isVisible(), opens);
        if (ver)
            ver->menu2->hide();
    }

    // Numbered dots show their own index, so dot 29 reads "29". The leading zero of "01" makes no
    // difference.
    void dots_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("caption0");
        QTest::addColumn<QString>("caption29");
        QTest::newRow("no command line: dots") << ""
                                               << "・"
                                               << "・";
        QTest::newRow("1 numbers them") << "1"
                                        << "0"
                                        << "29";
        QTest::newRow("01 numbers them too") << "01"
                                             << "0"
                                             << "29";
        QTest::newRow("2 does not") << "2"
                                    << "・"
                                    << "・";
    }
    void dots() {
        QFETCH(QString, commandLine);
        // Set before the window exists, because its captions depend on this text.
        platform::commandline::overrideText(commandLine);
        frmMain2& f = instance<frmMain2>();
        f.show();
        // QTEST fetches the expected value from the named column itself, so these columns need no
        // QFETCH.
        QTEST(f.lblStar[0].caption(), "caption0");
        QTEST(f.lblStar[29].caption(), "caption29");
        QCOMPARE(f.windowTitle(), QStringLiteral("frmMain"));
        QCOMPARE(f.geometry(), QRect(0, 0, 1920, 1080));
    }

    // The dots stand where the field says, in the sizes it drew, and follow each step.
    void dotsFollowTheField() {
        frmMain2& f = instance<frmMain2>();
        f.show();
        QVERIFY(f.timStar->isActive());
        // The first round checks the starting positions, the second those after one step.
        for (int step = 0; step < 2; ++step) {
            for (int i = 0; i <= cover::kStarUpper; ++i) {
                const auto& field = f.field();
                // The field counts in twips and the labels in pixels, so both sides have to round
                // alike. Fourteen rows of 1157 twips make 16198, which is 1079.87 pixels and
                // rounds to 1080.
                QCOMPARE(f.lblStar[i].rect().topLeft(),
                         QPoint(platform::screen::toPixelsX(field.left[i]),
                                platform::screen::toPixelsY(field.top[i])));
                QCOMPARE(f.lblStar[i].font().pointSize(), field.size[i]);
            }
            f.timStar_Timer();
        }
        // Rows 1157 twips apart put dot 14 on the bottom edge, at most a sliver of it seen.
        QCOMPARE(f.lblStar[14].rect().top(), 1080);
    }

    // The ink is the smallest box outside which the pixmap is fully transparent.
    void drawnLabelInk_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("points");
        QTest::newRow("dot, small") << "・" << 9;
        QTest::newRow("dot, large") << "・" << 23;
        QTest::newRow("number") << "29" << 12;
        // A space paints nothing, which covers the case of a pixmap without a single visible
        // pixel.
        QTest::newRow("blank: no ink") << " " << 12;
    }
    void drawnLabelInk() {
        QFETCH(QString, caption);
        QFETCH(int, points);
        cover::DrawnLabel label;
        QFont font = label.font();
        font.setPointSize(points);
        label.setFont(font);
        label.setTextColour(Qt::white);
        label.setCaption(caption);
        // Away from the origin, so that a mix-up of pixmap and window coordinates shows:
        // inkSource() counts from the pixmap's corner, inkRect() from the window's.
        label.move({100, 50});
        const QImage image = label.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect ink = label.inkSource();
        // Starts as a null rectangle, which the union ignores, so the first visible pixel alone
        // sets the box. For the blank caption it stays null, and inkSource() has to equal QRect().
        QRect seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    seen |= QRect(x, y, 1, 1);
        QCOMPARE(ink, seen);
        QCOMPARE(label.inkRect(), ink.translated(100, 50));
        // contains() is false for a null rectangle, so the blank caption needs the second
        // condition.
        QVERIFY(label.rect().contains(label.inkRect()) || ink.isEmpty());
    }

    // Step by step the window shows what drawing every dot afresh on black shows: partial
    // repaints leave no trail and lose no dot, also where dots come back at the right edge.
    void starsPictureMatchesAFreshDrawing_data() {
        QTest::addColumn<platform::screen::Metrics>("screen");
        QTest::addColumn<bool>("numbered");
        QTest::newRow("1920 x 1080, dots") << fixture::panelBottom() << false;
        QTest::newRow("1920 x 1080, numbers") << fixture::panelBottom() << true;
        QTest::newRow("3840 x 2160, dots") << fixture::uhdPanelBottom() << false;
    }
    void starsPictureMatchesAFreshDrawing() {
        QFETCH(platform::screen::Metrics, screen);
        QFETCH(bool, numbered);
        platform::screen::overrideMetrics(screen);
        platform::commandline::overrideText(numbered ? "1" : "");
        frmMain2& f = instance<frmMain2>();
        f.show();
        f.timStar->stop(); // stepped by hand below
        // Lets the first full painting happen now, so that the steps are tested on partial
        // repaints.
        QCoreApplication::processEvents();
        // Draws from the labels as they stand when it is called, so it must run after the step. It
        // checks the repainting and not the positions, which dotsFollowTheField() compares with
        // the field.
        const auto fresh = [&f] { return fixture::freshStarField(f); };
        // 400 steps take the fastest dots past the left edge and back in.
        for (int step = 1; step <= 400; ++step) {
            f.timStar_Timer();
            // Carries out the repaint that the step asked for. Steps that are not compared are
            // painted too, so a trail left by one of them can still show at the next comparison.
            QCoreApplication::processEvents();
            if (step % 50 != 0)
                continue;
            // QImage calls two images of different formats unequal, so the screenshot is brought
            // to the RGB32 of the fresh drawing.
            const QImage shown =
                f.screen()->grabWindow(f.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), f.size());
            QVERIFY2(shown == fresh(), qPrintable(QStringLiteral("step %1").arg(step)));
        }
    }

    // Every window shows the one icon object: a new one per window leaves its pictures in the
    // window system's caches, which grew by kilobytes at every mode switch.
    void everyWindowSharesTheIcon() {
        const qint64 first = m_fx->showCover().windowIcon().cacheKey();
        instance<menus::frmVer>().mnuAnime_Click();
        fixture::flushDeferred();
        QCOMPARE(instance<frmMain2>().windowIcon().cacheKey(), first);
        instance<menus::frmVer>().mnuJpg_Click();
        fixture::flushDeferred();
        QCOMPARE(instance<frmMain>().windowIcon().cacheKey(), first);
        QCOMPARE(instance<menus::frmVer>().windowIcon().cacheKey(), first);
    }

    void trayIcon() {
        // No cover is loaded beforehand, so the window found after AddTrayIcon() was loaded by
        // that call.
        QVERIFY(!loadedInstance<frmMain>());
        cover::AddTrayIcon();
        frmMain* f = loadedInstance<frmMain>();
        QVERIFY(f);
        QCOMPARE(m_fx->desktop.trayTooltips, QStringList{"Pavonel"});
        QCOMPARE(m_fx->desktop.trayIcons.front().cacheKey(), f->windowIcon().cacheKey());
        // The record in the layout the notification area reads: 32-bit little-endian fields,
        // then the 64-byte tip.
        auto le32 = [](std::uint32_t v) {
            // Lowest byte first: 88 becomes the bytes 88, 0, 0, 0.
            QByteArray b;
            for (int i = 0; i < 4; ++i)
                b += char((v >> (8 * i)) & 0xFF);
            return b;
        };
        // Six fields of 4 bytes and a tip of 64 make 88, the value of the first field. The length
        // given with the text keeps its closing zero byte, making 8 bytes, and 56 spaces fill up
        // the tip.
        const QByteArray expected = le32(88) + le32(std::uint32_t(f->winId())) + le32(1) + le32(7) +
                                    le32(0x200) +
                                    le32(platform::tray::iconHandle(f->windowIcon())) +
                                    QByteArray("Pavonel\0", 8) + QByteArray(56, ' ');
        QCOMPARE(platform::tray::toAnsi(cover::trayIconData), expected);
    }
};

// Supplies a main() with a QApplication, which the windows need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFrmMain)
#include "tst_frmMain.moc"
