#include "cover/frmMain.h"

#include "platform/desktop.h"
#include "platform/window.h"
#include "startup/mSubMain.h"

#include <QIcon>
#include <QKeyEvent>

namespace cover {

frmMain::frmMain() {
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QStringLiteral(":/pavonel.png")));
    platform::window::makeCover(this);
}

void frmMain::onLoad() {
    platform::window::setTopmost(this);
    platform::window::coverScreen(this);
}

void frmMain::onUnload() { startup::UnloadAllForms(); }

// Esc ends the cover; every other key, modifiers and repeats included, beeps and goes no further.
void frmMain::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        unload();
        return;
    }
    platform::desktop().beep();
}

} // namespace cover
