#include "platform/windowing/screen.h"

#include "platform/windowing/windowsystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace platform::screen {
namespace {

std::optional<std::vector<Metrics>>& installed() {
    static std::optional<std::vector<Metrics>> m;
    return m;
}

// The primary monitor's metrics as last asked, until Qt or the window system tells of a change:
// the covers ask at every step, and asking Qt and the window system anew wakes much code.
std::optional<Metrics>& remembered() {
    static std::optional<Metrics> m;
    return m;
}

Metrics metricsOf(QScreen* s) {
    Metrics m;
    m.geometry = s->geometry();
    // Qt's available geometry can be the desktop's whole work area, across monitors; the
    // monitor's own part is what lies on it. The window system may know better (struts).
    m.workArea = s->availableGeometry() & m.geometry;
    if (const auto own = windowSystem().workArea(m.geometry))
        m.workArea = *own;
    if (m.workArea.isEmpty())
        m.workArea = m.geometry;
    if (s->logicalDotsPerInchX() > 0)
        m.twipsPerPixelX = 1440.0 / s->logicalDotsPerInchX();
    if (s->logicalDotsPerInchY() > 0)
        m.twipsPerPixelY = 1440.0 / s->logicalDotsPerInchY();
    m.name = s->name();
    m.devicePixelRatio = s->devicePixelRatio();
    return m;
}

// Turns Qt's many signals into one changed() per turn of the event loop.
class ScreenSignals : public QObject {
public:
    explicit ScreenSignals(Watcher* w) : QObject(w), m_watcher(w) {
        m_pending.setSingleShot(true);
        m_pending.setInterval(0);
        connect(&m_pending, &QTimer::timeout, m_watcher, &Watcher::changed);
        // Not qGuiApp: that casts whatever application object there is, a QCoreApplication too.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app)
            return;
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
            watch(s);
            poke();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &ScreenSignals::poke);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &ScreenSignals::poke);
        for (QScreen* s : QGuiApplication::screens())
            watch(s);
        m_following = true;
    }
    bool following() const { return m_following; }
    void poke() {
        remembered().reset();
        if (!installed())
            m_pending.start();
    }

private:
    void watch(QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, &ScreenSignals::poke);
        connect(s, &QScreen::availableGeometryChanged, this, &ScreenSignals::poke);
        connect(s, &QScreen::logicalDotsPerInchChanged, this, &ScreenSignals::poke);
    }

    Watcher* m_watcher;
    QTimer m_pending;
    bool m_following = false;
};

ScreenSignals* signalsOf(Watcher& w) {
    static ScreenSignals* s = new ScreenSignals(&w);
    return s;
}

} // namespace

Watcher& watcher() {
    // Never deleted: covers may still ask while the application object goes.
    static Watcher* w = new Watcher;
    signalsOf(*w);
    return *w;
}

void notifyChanged() { signalsOf(watcher())->poke(); }

void workAreaMayHaveChanged() { remembered().reset(); }

std::vector<Metrics> monitors() {
    if (installed())
        return *installed();
    std::vector<Metrics> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return list;
    list.push_back(metricsOf(primary));
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary)
            list.push_back(metricsOf(s));
    return list;
}

Metrics metrics() {
    if (installed() && !installed()->empty())
        return installed()->front();
    if (remembered())
        return *remembered();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {};
    // Kept only while the watcher follows Qt's signals, which forget it.
    if (!signalsOf(watcher())->following())
        return metricsOf(s);
    remembered() = metricsOf(s);
    return *remembered();
}

QSize devicePixels(const Metrics& m) {
    return (QSizeF(m.geometry.size()) * m.devicePixelRatio).toSize();
}

bool fakeMonitors() { return installed().has_value(); }

void overrideMetrics(std::optional<Metrics> m) {
    if (m)
        overrideMonitors(std::vector<Metrics>{*m});
    else
        overrideMonitors(std::nullopt);
}

void overrideMonitors(std::optional<std::vector<Metrics>> list) {
    installed() = std::move(list);
    remembered().reset();
    emit watcher().changed();
}

float screenWidth() {
    Metrics m = metrics();
    return float(m.geometry.width() * m.twipsPerPixelX);
}

float screenHeight() {
    Metrics m = metrics();
    return float(m.geometry.height() * m.twipsPerPixelY);
}

float workAreaWidth() { return workAreaWidth(metrics()); }
float workAreaWidth(const Metrics& m) { return float(m.workArea.width() * m.twipsPerPixelX); }

float workAreaHeight() {
    Metrics m = metrics();
    return float(m.workArea.height() * m.twipsPerPixelY);
}

int toPixelsX(double twips) { return toPixelsX(twips, metrics()); }
int toPixelsY(double twips) { return toPixelsY(twips, metrics()); }
float toTwipsX(int pixels) { return toTwipsX(pixels, metrics()); }
float toTwipsY(int pixels) { return toTwipsY(pixels, metrics()); }
float toTwipsX(int pixels, const Metrics& m) { return float(pixels * m.twipsPerPixelX); }
float toTwipsY(int pixels, const Metrics& m) { return float(pixels * m.twipsPerPixelY); }

QRect toPixels(const TwipRect& r) {
    const Metrics m = metrics();
    const auto px = [](double twips, double perPixel) { return roundToInt(twips / perPixel); };
    const int left = px(r.left, m.twipsPerPixelX);
    const int top = px(r.top, m.twipsPerPixelY);
    const int right = px(double(r.left) + r.width, m.twipsPerPixelX);
    const int bottom = px(double(r.top) + r.height, m.twipsPerPixelY);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace platform::screen
