#pragma once

#include "cover/starSprites.h"
#include "platform/drawing/picture.h"
#include "platform/windowing/screen.h"

#include <QWidget>
#include <memory>

namespace cover {

class CoverForm;
class StretchedImage;

// The cover of a monitor other than the primary one, of the same mode as its form: borderless
// over that monitor and above ordinary windows. Keys do what they do on the form (Esc unloads
// it, and so every window; others beep); a right click opens the form's menu here. The form
// makes and removes its companions as monitors come and go.
class Companion : public QWidget {
    Q_OBJECT
public:
    Companion(CoverForm& owner, const platform::screen::Metrics& monitor);
    ~Companion() override;

    const platform::screen::Metrics& monitor() const { return m_monitor; }
    // Moves to the monitor as it is now (its geometry or resolution may have changed).
    void setMonitor(const platform::screen::Metrics& monitor);

protected:
    bool event(QEvent* event) override;
    void openMenu(QPoint globalPos);

    CoverForm& m_owner;
    platform::screen::Metrics m_monitor;
};

// The picture mode's companion: the form's picture stretched over the monitor (no band), at
// the form's opacity.
class PictureCompanion : public Companion {
    Q_OBJECT
public:
    PictureCompanion(CoverForm& owner, const platform::screen::Metrics& monitor);

    // Shows the form's picture once it is decoded at this monitor's device pixels from the
    // source they share (one copy per size for all covers); nullptr shows none. One that cannot
    // be read leaves what it shows (the form says why).
    void setPicture(std::shared_ptr<platform::picture::Source> source);
    StretchedImage* ime;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The picture's layer draws the window; where it draws it alone, Qt asks for no engine.
    QPaintEngine* paintEngine() const override { return nullptr; }
};

// The animation mode's companion: thirty dots of its own, laid out for the monitor by the same
// rules, stepped by the form's timer.
class StarCompanion : public Companion {
    Q_OBJECT
public:
    StarCompanion(CoverForm& owner, const platform::screen::Metrics& monitor);

    StarSprites& stars() { return m_stars; }
    // One drift step, drawn at once where the dots' ink changed.
    void step();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The layer paints; where it paints the window itself, Qt asks for no engine of its own.
    QPaintEngine* paintEngine() const override { return nullptr; }

private:
    StarSprites m_stars;
};

} // namespace cover
