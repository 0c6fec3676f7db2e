#pragma once

#include "platform/forms/forms.h"
#include "platform/windowing/screen.h"

#include <QPointer>
#include <QRect>
#include <vector>

namespace cover {

class Companion;

// Makes w a cover over the monitor at geometry (desktop pixels): titled title, with the program's
// icon, taking the keyboard focus, kept above everything while shown. Both cover windows and
// their companions are made so.
void makeCoverWindow(QWidget* w, const QString& title, const QRect& geometry);

// What both cover windows are: borderless over the primary monitor and above every other
// window, taking the keyboard focus when shown and again when it leaves the program, letting
// only Esc through (it unloads them), and unloading every form of the program when they go.
// Every other monitor gets a companion cover of the same mode, made and removed as monitors
// come and go, for as long as the form is shown.
class CoverForm : public platform::forms::Form {
    Q_OBJECT
public:
    // The companions shown now, one per monitor other than the primary.
    std::vector<Companion*> companions() const;
    // Opens this mode's menu at globalPos; right clicks on the companions come here too.
    virtual void popupMenu(QPoint globalPos) = 0;

protected:
    explicit CoverForm(const QString& title);

    // A companion for monitor, not yet shown.
    virtual Companion* makeCompanion(const platform::screen::Metrics& monitor) = 0;
    // The monitors have changed and this window covers the primary again; its size may be new.
    virtual void monitorsChanged() {}

    // Subclasses that override it call it last.
    void onUnload() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followMonitors();
    void dropCompanions();

    std::vector<QPointer<Companion>> m_companions;
};

} // namespace cover
