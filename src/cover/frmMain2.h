#pragma once

#include "cover/controls.h"
#include "cover/coverForm.h"
#include "cover/starField.h"
#include "platform/screen.h"

#include <array>

class QTimer;

namespace cover {

// The star-field cover window: covers the whole screen above ordinary windows, black, with
// thirty white dots drifting from right to left. Esc closes it and with it every window; other
// keys beep. A right click on the black surface opens `menu2` of frmVer.
class frmMain2 : public CoverForm {
    Q_OBJECT
public:
    frmMain2();

    // The dots; the window draws them and swallows clicks on them.
    std::array<DrawnLabel, kStarCount> lblStar;
    QTimer* timStar;

    const StarField& field() const { return m_field; }
    // One drift step, drawn at once where the dots' ink changed; timStar calls it every 10 ms.
    void timStar_Timer();

protected:
    void onLoad() override;
    void onUnload() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint starPosition(int i, const platform::screen::Metrics& m) const;

    StarField m_field;
};

} // namespace cover
