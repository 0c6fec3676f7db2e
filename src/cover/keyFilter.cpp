#include "cover/keyFilter.h"

#include "platform/forms/desktop.h"
#include "platform/forms/forms.h"

#include <QKeyEvent>

namespace cover {

bool filterKey(platform::forms::Form& form, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    key->accept();
    if (key->key() == Qt::Key_Escape)
        form.unload();
    else
        platform::desktop().beep();
    return true;
}

} // namespace cover
