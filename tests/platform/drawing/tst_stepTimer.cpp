// The step timer's ticks beside the event loop: never while the GUI thread is awake, none after
// a stop, and what they cannot do themselves (painting) done on the GUI thread. Run again with
// QT_NO_GLIB=1, where the GUI thread's waits cannot be known and the ticks stay in the loop.
#include "platform/drawing/spriteLayer.h"
#include "platform/drawing/stepTimer.h"
#include "platform/windowing/windowsystem.h"
#include "support/eventLoop.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>

using platform::window::StepTimer;
using support::runLoopFor;
using support::waitInLoop;

namespace {

// What the ticks saw, kept apart from the timer so that it outlives it.
struct Seen {
    std::atomic<int> ticks{0};
    std::atomic<int> offGuiThread{0};
    std::atomic<int> whileGuiAwake{0};
    std::atomic<int> onStepThread{0};
    std::atomic<bool> guiAwake{false};
};

std::function<void()> recorder(const std::shared_ptr<Seen>& seen) {
    return [seen] {
        ++seen->ticks;
        if (QThread::currentThread() != qApp->thread())
            ++seen->offGuiThread;
        if (seen->guiAwake)
            ++seen->whileGuiAwake;
        if (platform::window::onStepThread())
            ++seen->onStepThread;
    };
}

// Keeps the GUI thread awake, out of the event loop, for ms milliseconds.
void stayAwake(Seen& seen, int ms) {
    seen.guiAwake = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
    }
    seen.guiAwake = false;
}

bool besideExpected() { return qEnvironmentVariableIsEmpty("QT_NO_GLIB"); }

// A surface whose sprite moves at each tick; records on which thread it was painted.
class Surface : public QWidget {
public:
    Surface() : layer(platform::windowSystem().spriteLayer(this, Qt::black)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(200, 100);
        QPixmap dot(4, 4);
        dot.fill(Qt::white);
        layer->setCount(1);
        layer->setPicture(0, dot);
    }
    void step() {
        x = (x + 3) % 190;
        layer->move(0, {x, 40});
        layer->commit();
    }
    std::unique_ptr<platform::window::SpriteLayer> layer;
    int x = 0;
    std::atomic<int> paints{0};
    std::atomic<int> paintsOffGuiThread{0};

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        if (QThread::currentThread() != qApp->thread())
            ++paintsOffGuiThread;
        layer->paintSurface(event->region());
    }
};

} // namespace

class TestStepTimer : public QObject {
    Q_OBJECT

private slots:
    // Beside the loop the ticks run on a thread of their own, only while the GUI thread waits:
    // while it works, none runs, and they go on once it waits again.
    void ticksOnlyWhileTheGuiThreadWaits() {
        auto seen = std::make_shared<Seen>();
        StepTimer timer(recorder(seen), nullptr);
        timer.setInterval(1);
        timer.setBesideEventLoop(true);
        timer.start();
        QVERIFY(timer.isActive());
        QCOMPARE(timer.besideEventLoop(), besideExpected());
        for (int round = 0; round < 10; ++round) {
            stayAwake(*seen, 20);
            const int before = seen->ticks;
            QVERIFY(waitInLoop([&] { return seen->ticks > before; }));
        }
        timer.stop();
        QCOMPARE(seen->whileGuiAwake.load(), 0);
        QCOMPARE(seen->offGuiThread.load(), besideExpected() ? seen->ticks.load() : 0);
        QCOMPARE(seen->onStepThread.load(), seen->offGuiThread.load());
        QVERIFY(!platform::window::onStepThread());
    }

    // Not asked to go beside the loop, the ticks are the loop's.
    void inTheLoopUnlessAsked() {
        auto seen = std::make_shared<Seen>();
        StepTimer timer(recorder(seen), nullptr);
        timer.setInterval(1);
        timer.start();
        QVERIFY(!timer.besideEventLoop());
        QVERIFY(waitInLoop([&] { return seen->ticks >= 5; }));
        timer.stop();
        QCOMPARE(seen->offGuiThread.load(), 0);
    }

    // No tick after stop() or the timer's end, also when a tick was waiting for the GUI thread
    // at that moment; stopped from a tick, that tick is the last; started again, it ticks.
    void stoppedMeansNoMoreTicks_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop") << "stop";
        QTest::newRow("destroyed") << "destroyed";
        QTest::newRow("from a tick") << "tick";
    }
    void stoppedMeansNoMoreTicks() {
        QFETCH(QString, how);
        auto seen = std::make_shared<Seen>();
        auto self = std::make_shared<StepTimer*>(nullptr);
        const int last = 3;
        auto timer = std::make_unique<StepTimer>(
            [seen, self, how, tick = recorder(seen)] {
                tick();
                if (how == QLatin1String("tick") && seen->ticks == last)
                    (*self)->stop();
            },
            nullptr);
        *self = timer.get();
        timer->setInterval(1);
        timer->setBesideEventLoop(true);
        timer->start();
        if (how == QLatin1String("tick")) {
            QVERIFY(waitInLoop([&] { return seen->ticks >= last; }));
            QCOMPARE(seen->ticks.load(), last);
            QVERIFY(!timer->isActive());
        } else {
            QVERIFY(waitInLoop([&] { return seen->ticks >= last; }));
            // A tick is due and waits for the GUI thread while it stops the timer.
            stayAwake(*seen, 5);
            if (how == QLatin1String("stop")) {
                timer->stop();
                QVERIFY(!timer->isActive());
            } else {
                timer.reset();
            }
        }
        const int ticks = seen->ticks;
        runLoopFor(30);
        QCOMPARE(seen->ticks.load(), ticks);
        if (timer) {
            timer->start();
            QVERIFY(waitInLoop([&] { return seen->ticks > ticks; }));
            QVERIFY(timer->isActive());
        }
    }

    // What ticks beside the loop leave to the GUI thread is done before the GUI thread handles
    // anything else (here a timer of its own checks at each of its ticks), and at the latest
    // at stop(); in the loop, nothing is left.
    void catchingUpComesFirst() {
        auto seen = std::make_shared<Seen>();
        int caughtUp = 0, catchUps = 0, behind = 0, checks = 0;
        StepTimer timer(recorder(seen), nullptr);
        timer.setInterval(1);
        timer.setBesideEventLoop(true);
        timer.setCatchUp([&] {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            caughtUp = seen->ticks;
            ++catchUps;
        });
        timer.start();
        QTimer check;
        check.setInterval(1);
        QObject::connect(&check, &QTimer::timeout, [&] {
            ++checks;
            if (timer.besideEventLoop() && caughtUp != seen->ticks)
                ++behind;
        });
        check.start();
        QVERIFY(waitInLoop([&] { return seen->ticks >= 50 && checks >= 50; }));
        check.stop();
        timer.stop();
        QCOMPARE(behind, 0);
        if (besideExpected()) {
            QVERIFY(catchUps > 0);
            QCOMPARE(caughtUp, seen->ticks.load());
        } else {
            QCOMPARE(catchUps, 0);
        }
    }

    // A tick that has to paint (here Qt paints the sprites, on the offscreen platform) leaves
    // the painting to the GUI thread.
    void paintingIsTheGuiThreads() {
        Surface surface;
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface, 30000));
        StepTimer timer([&surface] { surface.step(); }, nullptr);
        timer.setInterval(1);
        timer.setBesideEventLoop(true);
        timer.start();
        const int before = surface.paints;
        QVERIFY(waitInLoop([&] { return surface.paints >= before + 20; }));
        timer.stop();
        QCOMPARE(surface.paintsOffGuiThread.load(), 0);
    }
};

QTEST_MAIN(TestStepTimer)
#include "tst_stepTimer.moc"
