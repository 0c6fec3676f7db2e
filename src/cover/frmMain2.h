#pragma once

#include "cover/controls.h"
#include "cover/coverForm.h"
#include "cover/starSprites.h"
#include "platform/drawing/stepTimer.h"

#include <array>

namespace cover {

// The star-field cover window: covers the primary monitor above ordinary windows, black, with
// thirty white dots drifting from right to left; every other monitor gets a companion field of
// its own. Esc closes it and with it every window; other keys beep. A right click on the black
// surface opens `menu2` of frmVer.
class frmMain2 : public CoverForm {
    Q_OBJECT
public:
    frmMain2();

    // The dots; the window draws them and swallows clicks on them.
    std::array<DrawnLabel, kStarCount>& lblStar;
    platform::window::StepTimer* timStar;

    const StarField& field() const { return m_stars.field; }
    // What draws the dots; for tests.
    const platform::window::SpriteLayer& stars() const { return m_stars.layer(); }
    // One drift step here and on the companions, drawn at once where the dots' ink changed;
    // timStar calls it every 10 ms.
    void timStar_Timer();
    void popupMenu(QPoint globalPos) override;

protected:
    void onLoad() override;
    void onUnload() override;
    Companion* makeCompanion(const platform::screen::Metrics& monitor) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The layer paints; where it paints the window itself, Qt asks for no engine of its own.
    QPaintEngine* paintEngine() const override { return nullptr; }

private:
    StarSprites m_stars;
    bool m_numbered = false;
};

} // namespace cover
