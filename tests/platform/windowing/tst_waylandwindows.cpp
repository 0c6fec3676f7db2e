// The covers where the window system has no window opacity (Wayland): the translucent cover
// draws itself dimmed, and the clicks still reach its controls, not the dimming over them.
#include "platform/windowing/wayland/waylandwindows.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

namespace {

class Box : public QWidget {
public:
    explicit Box(QWidget* parent) : QWidget(parent) {}
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

platform::WindowSystem& wayland() {
    static const auto ws = platform::wayland::makeWindowSystem();
    return *ws;
}

} // namespace

class tst_WaylandWindows : public QObject {
    Q_OBJECT
private slots:
    void clicksReachTheControls_data();
    void clicksReachTheControls();
};

void tst_WaylandWindows::clicksReachTheControls_data() {
    QTest::addColumn<QList<int>>("alphas");
    QTest::newRow("opaque") << QList<int>{255};
    QTest::newRow("translucent") << QList<int>{1};
    QTest::newRow("translucent, then opaque") << QList<int>{1, 255};
    QTest::newRow("opaque, then translucent") << QList<int>{255, 1};
    QTest::newRow("0, taken as 1") << QList<int>{0};
}

void tst_WaylandWindows::clicksReachTheControls() {
    QFETCH(QList<int>, alphas);
    QWidget cover;
    cover.resize(200, 100);
    wayland().makeCover(&cover);
    auto* box = new Box(&cover);
    box->setGeometry(0, 0, 200, 100);
    for (int alpha : alphas)
        wayland().setOpacity(&cover, std::uint8_t(alpha));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover, 30000));
    // Through the window, as the window system delivers it, so the topmost child is hit.
    QTest::mouseClick(cover.windowHandle(), Qt::RightButton, {}, QPoint(100, 50));
    QTest::mouseClick(cover.windowHandle(), Qt::LeftButton, {}, QPoint(10, 90));
    QCOMPARE(box->presses, 2);
}

QTEST_MAIN(tst_WaylandWindows)
#include "tst_waylandwindows.moc"
