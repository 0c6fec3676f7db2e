#pragma once

#include "platform/forms.h"

namespace cover {

// The picture cover window: covers the whole screen above ordinary windows until Esc.
class frmMain : public platform::forms::Form {
    Q_OBJECT
public:
    frmMain();

protected:
    void onLoad() override;
    void onUnload() override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace cover
