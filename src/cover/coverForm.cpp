/*
 * Keeps one companion window on each further monitor while the form covers the primary one.
 * Showing the form or a change of monitors leads to followMonitors(), which matches the existing
 * companions to the current monitors, drops the unmatched and creates the missing. Hiding or
 * unloading the form drops them all.
 */
#include "cover/coverForm.h"

#include "cover/companion.h"
#include "cover/keyFilter.h"
#include "cover/mIcon.h"
#include "platform/windowing/window.h"
#include "startup/mSubMain.h"

#include <QIcon>
#include <algorithm>

namespace cover {

namespace screen = platform::screen;
namespace window = platform::window;

// Leaves the window registered, so its owner must unregister it: the form does so in onUnload(), a
// companion in its destructor.
void makeCoverWindow(QWidget* w, const QString& title, const QRect& geometry) {
    w->setWindowTitle(title);
    w->setWindowIcon(programIcon());
    w->setFocusPolicy(Qt::StrongFocus);
    window::makeCover(w);
    window::coverMonitor(w, geometry);
    window::registerCover(w);
}

CoverForm::CoverForm(const QString& title) {
    makeCoverWindow(this, title, screen::metrics().geometry);
    connect(&screen::watcher(), &screen::Watcher::changed, this, [this] {
        // A change while hidden can be skipped, since showEvent() reads the monitors afresh.
        if (isLoaded() && isVisible())
            followMonitors();
    });
}

std::vector<Companion*> CoverForm::companions() const {
    std::vector<Companion*> list;
    for (const auto& c : m_companions)
        if (c)
            list.push_back(c);
    return list;
}

void CoverForm::onUnload() {
    dropCompanions();
    window::unregisterCover(this);
    startup::UnloadAllForms();
}

bool CoverForm::event(QEvent* event) {
    if (filterKey(*this, event))
        return true;
    return Form::event(event);
}

// Keys must reach the cover; a window manager gives a window mapped by a mode switch no focus
// of its own accord.
void CoverForm::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    if (isLoaded())
        followMonitors();
    activateWindow();
}

void CoverForm::hideEvent(QHideEvent* event) {
    dropCompanions();
    Form::hideEvent(event);
}

void CoverForm::followMonitors() {
    const std::vector<screen::Metrics> monitors = screen::monitors();
    // With no monitor reported, the form and its companions stay as they are.
    if (monitors.empty())
        return;
    const screen::Metrics& primary = monitors.front();
    window::coverMonitor(this, primary.geometry);
    // Here companions() still gives the set from before the change.
    monitorsChanged();

    std::vector<const screen::Metrics*> others;
    for (std::size_t i = 1; i < monitors.size(); ++i)
        // A monitor that mirrors the primary one is covered already.
        if (monitors[i].geometry != primary.geometry && !monitors[i].geometry.isEmpty())
            others.push_back(&monitors[i]);

    // Matching by name lets a companion survive a new resolution or position; a monitor without a
    // name is matched by geometry.
    const auto same = [](const screen::Metrics& a, const screen::Metrics& b) {
        return a.name.isEmpty() ? a.geometry == b.geometry : a.name == b.name;
    };
    // Companions of monitors that are gone go; the others follow their monitor.
    std::vector<QPointer<Companion>> kept;
    for (const auto& c : m_companions) {
        if (!c)
            continue;
        const auto it = std::find_if(others.begin(), others.end(), [&](const screen::Metrics* m) {
            return same(*m, c->monitor());
        });
        if (it == others.end()) {
            // Hidden at once, but deleted from the event loop, so a handler of its own still
            // running is not left without its object.
            c->hide();
            c->deleteLater();
            continue;
        }
        c->setMonitor(**it);
        // Taken out so that what remains needs a new companion. With companions on B and D and
        // monitors B and C beside the primary, B's is kept, D's goes and C gets one.
        others.erase(it);
        kept.push_back(c);
    }
    for (const screen::Metrics* m : others) {
        Companion* c = makeCompanion(*m);
        c->show();
        kept.push_back(c);
    }
    m_companions = std::move(kept);
}

void CoverForm::dropCompanions() {
    for (const auto& c : m_companions)
        if (c) {
            c->hide();
            c->deleteLater();
        }
    m_companions.clear();
}

} // namespace cover
