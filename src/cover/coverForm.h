#pragma once

#include "platform/forms.h"

namespace cover {

// What both cover windows are: borderless over the whole screen and above ordinary windows,
// taking the keyboard focus when shown, letting only Esc through (it unloads them), and
// unloading every form of the program when they go.
class CoverForm : public platform::forms::Form {
    Q_OBJECT
protected:
    explicit CoverForm(const QString& title);

    // Subclasses that override it call it last.
    void onUnload() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace cover
