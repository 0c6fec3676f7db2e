#include "cover/coverForm.h"

#include "cover/keyFilter.h"
#include "platform/window.h"
#include "startup/mSubMain.h"

#include <QIcon>

namespace cover {

CoverForm::CoverForm(const QString& title) {
    setWindowTitle(title);
    setWindowIcon(QIcon(QStringLiteral(":/pavonel.png")));
    setFocusPolicy(Qt::StrongFocus);
    platform::window::makeCover(this);
    platform::window::coverScreen(this);
}

void CoverForm::onUnload() { startup::UnloadAllForms(); }

bool CoverForm::event(QEvent* event) {
    if (filterKey(*this, event))
        return true;
    return Form::event(event);
}

// Keys must reach the cover; a window manager gives a window mapped by a mode switch no focus
// of its own accord.
void CoverForm::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    activateWindow();
}

} // namespace cover
