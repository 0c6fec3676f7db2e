/*
 * Checks the life of forms: loading on first reference, unloading, deferred deletion, the
 * program-end callback and modal display. The form classes append their load and unload handlers
 * to a shared list, so the tests can compare the exact order of events. Deletion and the end of
 * the program are looked at after flushDeferred, which stands in for a return to the event loop.
 * Since forms, events and the counter are global, init brings them back to a known state before
 * each test.
 */
#include "platform/forms/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>

using platform::forms::Form;
using platform::forms::instance;
using platform::forms::loadedForms;
using platform::forms::loadedInstance;

namespace {

QStringList events;
int programEnds = 0;

// processEvents alone does not deliver deferred deletions outside a running event loop, so they
// are sent explicitly in a second step.
void flushDeferred() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A cover window: its Unload closes every form, as the program's cover windows do.
class Cover : public Form {
public:
    void onLoad() override { events << "Cover.Load"; }
    // The event is logged before unloadAll runs, so Cover.Unload comes ahead of the unloads it
    // causes. Cover is still in its own unload at that point and must not be entered a second
    // time.
    void onUnload() override {
        events << "Cover.Unload";
        platform::forms::unloadAll();
    }
};

class Other : public Form {
public:
    int mark = 0;
    void onLoad() override { events << "Other.Load"; }
    void onUnload() override { events << "Other.Unload"; }
};

class Second : public Form {
public:
    void onLoad() override { events << "Second.Load"; }
    void onUnload() override {
        events << "Second.Unload";
        platform::forms::unloadAll();
    }
};

} // namespace

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        platform::forms::setProgramEnd([] { ++programEnds; });
    }

    void init() {
        // Unloading leftovers logs events and can count a program end, so the log and the counter
        // are reset last.
        platform::forms::unloadAll();
        flushDeferred();
        events.clear();
        programEnds = 0;
    }

    void referenceLoadsHiddenOnce() {
        Other& a = instance<Other>();
        Other& b = instance<Other>();
        QCOMPARE(&a, &b);
        QVERIFY(!a.isVisible());
        QCOMPARE(events, QStringList{"Other.Load"});
        QCOMPARE(loadedForms().size(), size_t(1));
    }

    void unloadGivesAFreshFormOnNextReference() {
        instance<Other>().mark = 7;
        instance<Other>().show();
        // The pointer is taken before the unload, because a later instance<Other>() would load a
        // new form.
        Other* old = &instance<Other>();
        old->unload();
        QVERIFY(!old->isVisible());
        QVERIFY(loadedInstance<Other>() == nullptr);
        QVERIFY(loadedForms().empty());
        // Not deleted under running code: only later, from the event loop.
        QPointer<Other> guard(old);
        QVERIFY(guard);
        flushDeferred();
        QVERIFY(!guard);
        // A mark of 0 instead of 7 shows a new object, and this reference adds the second
        // Other.Load to the log.
        QCOMPARE(instance<Other>().mark, 0);
        QCOMPARE(events, (QStringList{"Other.Load", "Other.Unload", "Other.Load"}));
    }

    void coverUnloadClosesEveryFormOnce() {
        instance<Cover>();
        instance<Other>();
        instance<Cover>().unload();
        QCOMPARE(events, (QStringList{"Cover.Load", "Other.Load", "Cover.Unload", "Other.Unload"}));
        QVERIFY(loadedForms().empty());
        flushDeferred();
        // Two forms went away, but the program ends once.
        QCOMPARE(programEnds, 1);
    }

    void modeSwitchInsideOneHandlerKeepsRunning() {
        instance<Cover>();
        instance<Other>();
        // What a menu handler on Other does: close the cover (and with it Other), open Second.
        Other& handlerOwner = instance<Other>();
        instance<Cover>().unload();
        instance<Second>().show();
        handlerOwner.mark = 1; // still safe to touch: deletion waits for the event loop
        flushDeferred();
        // Second was loaded before the event loop ran again, so the moment without any form does
        // not count as the end.
        QCOMPARE(programEnds, 0);
        QCOMPARE(loadedForms().size(), size_t(1));
        QVERIFY(loadedInstance<Second>() != nullptr);

        instance<Second>().unload();
        flushDeferred();
        QCOMPARE(programEnds, 1);
    }

    void closeBoxUnloadsOnlyThatForm() {
        instance<Cover>();
        instance<Other>().show();
        QVERIFY(instance<Other>().close());
        QVERIFY(loadedInstance<Other>() == nullptr);
        QVERIFY(loadedInstance<Cover>() != nullptr);
        flushDeferred();
        QCOMPARE(programEnds, 0);
    }

    void modalShowReturnsWhenHidden() {
        Other& o = instance<Other>();
        // The timer is queued before showModal blocks and fires inside its loop.
        QTimer::singleShot(0, &o, [&o] {
            QVERIFY(o.isVisible());
            QCOMPARE(o.windowModality(), Qt::ApplicationModal);
            o.hide();
        });
        o.showModal();
        QVERIFY(!o.isVisible());
        // Hiding ends the modal call but keeps the form loaded, unlike the unload in the next
        // test.
        QVERIFY(o.isLoaded());
    }

    void modalShowReturnsWhenUnloaded() {
        Other& o = instance<Other>();
        QTimer::singleShot(0, &o, [&o] { o.unload(); });
        o.showModal();
        // The check asks for the loaded instance and leaves o alone, since an unloaded form is due
        // for deletion.
        QVERIFY(loadedInstance<Other>() == nullptr);
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
