#include "cover/companion.h"
#include "cover/frmMain.h"
#include "cover/frmMain2.h"
#include "cover/widgets.h"
#include "fixture.h"
#include "menus/frmVer.h"
#include "platform/system/commandline.h"
#include "platform/windowing/window.h"
#include "support/eventLoop.h"
#include "support/files.h"
#include "support/pictures.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <sys/stat.h>
#include <thread>

using cover::Companion;
using cover::frmMain;
using cover::frmMain2;
using cover::PictureCompanion;
using cover::StarCompanion;
using platform::forms::instance;
using platform::screen::Metrics;

Q_DECLARE_METATYPE(platform::screen::Metrics)

namespace {

// Two monitors side by side: A, the primary one, with its panel at the bottom, and B.
Metrics monitorA() { return {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 15, 15, "A"}; }
Metrics monitorB(QRect geometry = QRect(1920, 0, 1920, 1080)) {
    return {geometry, geometry, 15, 15, "B"};
}
void setMonitors(std::vector<Metrics> list) {
    platform::screen::overrideMonitors(std::move(list));
    fixture::flushDeferred();
    if (const auto* f = platform::forms::loadedInstance<frmMain>())
        fixture::Cover::settle(*f);
}

} // namespace

class TestMonitors : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::Cover> m_fx;

    // The cover of the mode, shown on monitors A and B.
    platform::forms::Form& show(bool stars) {
        setMonitors({monitorA(), monitorB()});
        if (stars) {
            frmMain2& f = instance<frmMain2>();
            f.show();
            return f;
        }
        return m_fx->showCover(0, 0, m_fx->picture("p.bmp", "BMP"));
    }
    static std::vector<Companion*> companionsOf(platform::forms::Form& f) {
        return static_cast<cover::CoverForm&>(f).companions();
    }

private slots:
    void init() { m_fx = std::make_unique<fixture::Cover>(); }
    void cleanup() {
        platform::commandline::overrideText(std::nullopt);
        m_fx.reset();
    }

    // A companion for every monitor but the primary one, made and removed as they come and go.
    void companionsFollowTheMonitors_data() {
        QTest::addColumn<bool>("stars");
        QTest::newRow("picture mode") << false;
        QTest::newRow("animation mode") << true;
    }
    void companionsFollowTheMonitors() {
        QFETCH(bool, stars);
        auto& f = show(stars);
        QCOMPARE(f.geometry(), QRect(0, 0, 1920, 1080));
        auto list = companionsOf(f);
        QCOMPARE(int(list.size()), 1);
        QCOMPARE(list[0]->monitor().geometry, QRect(1920, 0, 1920, 1080));
        QVERIFY(list[0]->isVisible());
        QCOMPARE(list[0]->windowTitle(), f.windowTitle());
        QCOMPARE(int(platform::window::covers().size()), 2);
        QCOMPARE(platform::window::currentCover(), &f); // the primary one until another is used

        // B removed while running: its companion goes.
        QPointer<Companion> gone = list[0];
        setMonitors({monitorA()});
        QVERIFY(companionsOf(f).empty());
        QVERIFY(gone.isNull());
        QCOMPARE(int(platform::window::covers().size()), 1);

        // Added again, and a third monitor, and one that mirrors the primary (covered already).
        const Metrics c{QRect(0, 1080, 1280, 1024), QRect(0, 1080, 1280, 1024), 15, 15, "C"};
        Metrics mirror = monitorA();
        mirror.name = "A-mirror";
        setMonitors({monitorA(), monitorB(), c, mirror});
        list = companionsOf(f);
        QCOMPARE(int(list.size()), 2);
        QCOMPARE(list[0]->monitor().geometry, QRect(1920, 0, 1920, 1080));
        QCOMPARE(list[1]->monitor().geometry, QRect(0, 1080, 1280, 1024));

        // B resized: the same companion follows it.
        QPointer<Companion> b = list[0];
        setMonitors({monitorA(), monitorB(QRect(1920, 0, 1280, 1024)), c});
        list = companionsOf(f);
        QCOMPARE(int(list.size()), 2);
        QCOMPARE(list[0], b.data());
        QCOMPARE(b->monitor().geometry, QRect(1920, 0, 1280, 1024));
        QCOMPARE(b->size(), QSize(1280, 1024));

        // Hidden by a mode switch or unloaded: no companion stays.
        f.unload();
        fixture::flushDeferred();
        QVERIFY(b.isNull());
        QCOMPARE(m_fx->programEnds, 1);
    }

    // Keys on a companion do what they do on the form: Esc ends the program, others beep.
    void keysOnACompanion_data() {
        QTest::addColumn<bool>("stars");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ends");
        for (bool stars : {false, true}) {
            const char* mode = stars ? "stars" : "picture";
            QTest::addRow("%s: Esc ends the program", mode) << stars << int(Qt::Key_Escape) << true;
            QTest::addRow("%s: a letter beeps", mode) << stars << int(Qt::Key_A) << false;
            QTest::addRow("%s: Tab beeps", mode) << stars << int(Qt::Key_Tab) << false;
        }
    }
    void keysOnACompanion() {
        QFETCH(bool, stars);
        QFETCH(int, key);
        QFETCH(bool, ends);
        auto& f = show(stars);
        Companion* c = companionsOf(f).at(0);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &press);
        QVERIFY(press.isAccepted());
        fixture::flushDeferred();
        QCOMPARE(m_fx->desktop.beeps, ends ? 0 : 1);
        QCOMPARE(platform::forms::loadedForms().empty(), ends);
        QCOMPARE(m_fx->programEnds, ends ? 1 : 0);
    }

    // A right click on a companion opens the form's menu; other buttons, and clicks on a dot,
    // do not.
    void menuFromACompanion_data() {
        QTest::addColumn<bool>("stars");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("picture, right") << false << int(Qt::RightButton) << true;
        QTest::newRow("picture, left") << false << int(Qt::LeftButton) << false;
        QTest::newRow("stars, right") << true << int(Qt::RightButton) << true;
        QTest::newRow("stars, middle") << true << int(Qt::MiddleButton) << false;
    }
    void menuFromACompanion() {
        QFETCH(bool, stars);
        QFETCH(int, button);
        QFETCH(bool, opens);
        auto& f = show(stars);
        Companion* c = companionsOf(f).at(0);
        QWidget* target = c;
        QPoint at(1, 1);
        if (stars) {
            auto& dots = static_cast<StarCompanion*>(c)->stars();
            while (dots.hitsDot(at))
                at += QPoint(7, 3);
        } else {
            target = static_cast<PictureCompanion*>(c)->ime;
        }
        QTest::mouseClick(target, Qt::MouseButton(button), {}, at);
        auto& ver = instance<menus::frmVer>();
        QMenu* menu = stars ? ver.menu2 : ver.menu;
        QCOMPARE(menu->isVisible(), opens);
        menu->hide();
        if (stars) {
            auto& dots = static_cast<StarCompanion*>(c)->stars();
            QTest::mouseClick(c, Qt::RightButton, {}, dots.labels[3].rect().center());
            QVERIFY(!ver.menu2->isVisible());
        }
    }

    // The companion shows the form's picture scaled once to its own monitor, at the form's
    // opacity, and follows the picture and transparency commands.
    void pictureCompanionFollowsTheForm() {
        auto& f = static_cast<frmMain&>(show(false));
        auto* c = static_cast<PictureCompanion*>(companionsOf(f).at(0));
        QVERIFY(c->ime->hasPicture());
        QCOMPARE(c->ime->scaledSize(), QSize(1920, 1080));
        // The same size as the primary monitor's: the very copy it shows.
        QCOMPARE(c->ime->shown().constBits(), f.ime->shown().constBits());
        QCOMPARE(c->ime->scalings(), 1);
        c->ime->repaint();
        QCOMPARE(c->ime->scalings(), 1);
        QVERIFY(!c->findChild<cover::ColourBox*>()); // the band is the primary monitor's only

        auto& ver = instance<menus::frmVer>();
        ver.btnBack->trigger();
        QVERIFY(c->windowOpacity() < 0.01);
        QVERIFY(f.windowOpacity() < 0.01);

        // A new picture shows on both; one that is no picture changes neither.
        m_fx->desktop.dialogAnswers << m_fx->picture("q.jpg", "JPEG", Qt::green)
                                    << m_fx->notAPicture("notes.jpg");
        ver.btnGazou->trigger();
        fixture::Cover::settle(f);
        QCOMPARE(c->ime->scalings(), 2);
        ver.btnGazou->trigger();
        fixture::Cover::settle(f);
        QCOMPARE(c->ime->scalings(), 2);
        QVERIFY(c->ime->hasPicture());
        QCOMPARE(int(m_fx->desktop.messages.size()), 1);

        // A companion made later takes the state as it is now.
        setMonitors({monitorA()});
        setMonitors({monitorA(), monitorB(QRect(1920, 0, 1280, 1024))});
        auto* later = static_cast<PictureCompanion*>(companionsOf(f).at(0));
        QVERIFY(later->windowOpacity() < 0.01);
        QCOMPARE(later->ime->scaledSize(), QSize(1280, 1024));
        QCOMPARE(later->ime->scalings(), 1);
    }

    // A monitor changing while a chosen picture decodes loses the choice on none of them: it
    // shows on both once it has come (here through a pipe, read once) and is stored.
    void choiceSurvivesAMonitorChange() {
        auto& f = static_cast<frmMain&>(show(false));
        const QString pipe = m_fx->dir.filePath("pipe.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        m_fx->desktop.dialogAnswers << pipe;
        instance<menus::frmVer>().btnGazou->trigger();
        support::runLoopFor(50);
        QVERIFY(f.ime->loading());
        const Metrics resized{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994), 15, 15, "A"};
        platform::screen::overrideMonitors(std::vector<Metrics>{resized, monitorB()});
        fixture::flushDeferred();
        const QString sent = m_fx->picture("sent.jpg", "JPEG", Qt::green);
        std::thread writer(
            [bytes = support::readAll(sent), pipe] { support::writeAll(pipe, bytes); });
        fixture::Cover::settle(f);
        writer.join();
        QCOMPARE(f.ime->scaledSize(), QSize(1280, 1024));
        QVERIFY(support::near(f.ime->shown().pixelColor(10, 10), Qt::green));
        auto* c = static_cast<PictureCompanion*>(companionsOf(f).at(0));
        QVERIFY(support::waitInLoop([c] { return !c->ime->loading(); }));
        QCOMPARE(startup::gSetting.strImage, pipe);
        QVERIFY(m_fx->desktop.messages.empty());
    }

    // The companion's dots are laid out for its own monitor by the same rules and drift with
    // the form's timer.
    void starCompanionDrifts_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("caption");
        QTest::newRow("dots") << ""
                              << "・";
        QTest::newRow("numbered by the command line 1") << "1"
                                                        << "29";
    }
    void starCompanionDrifts() {
        QFETCH(QString, commandLine);
        QFETCH(QString, caption);
        platform::commandline::overrideText(commandLine);
        auto& f = static_cast<frmMain2&>(show(true));
        setMonitors({monitorA(), monitorB(QRect(1920, 0, 1280, 720))});
        auto* c = static_cast<StarCompanion*>(companionsOf(f).at(0));
        const cover::StarField before = c->stars().field;
        for (int i = 0; i <= cover::kStarUpper; ++i) {
            QVERIFY(before.left[i] >= 1 && before.left[i] <= 1280 * 15);
            QVERIFY(before.intSpeed[i] >= 1 && before.intSpeed[i] <= 100);
        }
        // Rows 720 / 14 pixels apart: dot 14 stands on the bottom edge of its own monitor.
        QCOMPARE(before.top[14], float(14 * std::nearbyint(720 * 15 / 14.0)));
        QCOMPARE(c->stars().labels[29].caption(), caption);
        f.timStar_Timer();
        for (int i = 0; i <= cover::kStarUpper; ++i) {
            const float expected = before.left[i] - float(before.intSpeed[i]);
            QCOMPARE(c->stars().field.left[i], expected < 0 ? 1280.f * 15 : expected);
        }
    }

    // The band and every layout come from the primary monitor's own geometry and work area,
    // and are laid out again when they change.
    void layoutFollowsThePrimaryMonitor_data() {
        QTest::addColumn<bool>("byCommand"); // the band turned on by the command after load
        QTest::addColumn<Metrics>("primary");
        QTest::addColumn<QRect>("ime");
        QTest::addColumn<QRect>("band");
        QTest::newRow("load: panel grown to 80 px")
            << false << Metrics{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1000), 15, 15, "A"}
            << QRect(0, 0, 1920, 1000) << QRect(0, 1000, 1920, 1000);
        QTest::newRow("load: monitor resized to 1280 x 1024")
            << false << Metrics{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994), 15, 15, "A"}
            << QRect(0, 0, 1280, 994) << QRect(0, 994, 1280, 994);
        QTest::newRow("command: resized, band at 95.5 % of the new height")
            << true << Metrics{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994), 15, 15, "A"}
            << QRect(0, 0, 1280, 978) << QRect(0, 978, 1280, 994);
        QTest::newRow("another monitor primary now: its size")
            << false << monitorB() << QRect(0, 0, 1920, 1080) << QRect(0, 1080, 1920, 1080);
    }
    void layoutFollowsThePrimaryMonitor() {
        QFETCH(bool, byCommand);
        QFETCH(Metrics, primary);
        QFETCH(QRect, ime);
        QFETCH(QRect, band);
        setMonitors({monitorA(), monitorB()});
        frmMain& f = m_fx->showCover(0, 1, m_fx->picture("p.bmp", "BMP"));
        QCOMPARE(f.lblBack->geometry(), QRect(0, 1040, 1920, 1040));
        if (byCommand) {
            f.setBandByCommand(false);
            f.setBandByCommand(true);
        }
        const int scalings = f.ime->scalings();
        setMonitors({primary});
        QCOMPARE(f.geometry(), primary.geometry);
        QCOMPARE(f.ime->geometry(), ime);
        QCOMPARE(f.lblBack->geometry(), band);
        QCOMPARE(f.lblText->y(), band.y());
        QVERIFY(f.lblBack->isVisible());
        QCOMPARE(f.ime->scaledSize(), ime.size());
        // Scaled at once from the copy it had, so the monitor stays covered, and once more when
        // the picture is decoded at the monitor's new size (none is when the size stayed).
        const int expected = scalings + (primary.geometry.size() == QSize(1920, 1080) ? 1 : 2);
        QCOMPARE(f.ime->scalings(), expected);
        QCOMPARE(f.ime->source()->holds(primary.geometry.size()), true);
        // Nothing changed: nothing is laid out or scaled again.
        setMonitors({primary});
        QCOMPARE(f.ime->scalings(), expected);
    }

    // The about box asked from a monitor belongs to that monitor's cover: transient for it and
    // centred on its monitor. (That the cover has the focus again afterwards shows only with a
    // window manager: the desktop end-to-end test checks it.)
    void aboutBoxBelongsToTheCoverItWasAskedFrom_data() {
        QTest::addColumn<bool>("stars");
        QTest::addColumn<bool>("fromCompanion");
        QTest::newRow("picture mode, from B") << false << true;
        QTest::newRow("picture mode, from A") << false << false;
        QTest::newRow("animation mode, from B") << true << true;
    }
    void aboutBoxBelongsToTheCoverItWasAskedFrom() {
        QFETCH(bool, stars);
        QFETCH(bool, fromCompanion);
        auto& f = show(stars);
        QWidget* asker = fromCompanion ? static_cast<QWidget*>(companionsOf(f).at(0)) : &f;
        asker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(asker, 30000));
        QCOMPARE(platform::window::currentCover(), asker);

        auto& ver = instance<menus::frmVer>();
        QWindow* owner = nullptr;
        QPoint centre;
        QTimer::singleShot(0, &ver, [&] {
            owner = ver.windowHandle()->transientParent();
            centre = ver.geometry().center();
            ver.btnEnd->click();
        });
        (stars ? ver.btnVer2 : ver.btnVer)->trigger(); // returns when the box is hidden
        QCOMPARE(owner, asker->windowHandle());
        const QPoint monitorCentre = fromCompanion ? QPoint(2880, 540) : QPoint(960, 540);
        QVERIFY2((centre - monitorCentre).manhattanLength() <= 6, "centred on its monitor");
    }

    // A load that failed at the picture keeps the designed places through monitor changes.
    void failedLoadKeepsTheDesignedPlaces() {
        setMonitors({monitorA(), monitorB()});
        frmMain& f = m_fx->showCover(0, 1, m_fx->dir.filePath("gone.bmp"));
        QCOMPARE(f.ime->geometry(), QRect(0, 0, 632, 486));
        setMonitors({Metrics{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994), 15, 15, "A"}});
        QCOMPARE(f.ime->geometry(), QRect(0, 0, 632, 486));
        QVERIFY(!f.lblBack->isVisible());
    }
};

QTEST_MAIN(TestMonitors)
#include "tst_monitors.moc"
