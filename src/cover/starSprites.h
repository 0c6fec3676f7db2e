#pragma once

#include "cover/starField.h"
#include "cover/widgets.h"
#include "platform/drawing/spriteLayer.h"
#include "platform/windowing/screen.h"

#include <QRegion>
#include <array>
#include <memory>

// The thirty dots of a star field as a window shows them on black: their labels, the field that
// moves them, a fresh layout for the window's size, a drift step drawn at once, and the
// drawing, both through a sprite layer (on X11 straight to the X server). The star-field window
// and its companions on other monitors share it.
namespace cover {

class StarSprites {
public:
    // The designed captions "・" and fonts (12 and 24 points); the first layout replaces them.
    // surface is the window they cover; its paint event calls paint().
    explicit StarSprites(QWidget* surface);

    std::array<DrawnLabel, kStarCount> labels;
    StarField field;

    // Captions "0" to "29" instead of the dots.
    void number();
    // A fresh random layout, seeded from the clock, for a window of size pixels on monitor m.
    void layout(QSize size, const platform::screen::Metrics& m);
    // One drift step in a window width pixels wide, on the screen at once where the dots' ink
    // changed.
    void step(int width, const platform::screen::Metrics& m);
    // Draws region of the surface, from its paint event: black, and the dots' ink over it.
    void paint(const QRegion& region);
    // What draws the dots; for tests.
    const platform::window::SpriteLayer& layer() const { return *m_layer; }
    // Whether pos (window pixels) is on a dot, where clicks are not the window's.
    bool hitsDot(QPoint pos) const;

private:
    QPoint position(int i, const platform::screen::Metrics& m);
    void showPictures();

    std::unique_ptr<platform::window::SpriteLayer> m_layer;
    // Each dot's row in twips and in pixels at the scale it was converted at.
    std::array<float, kStarCount> m_rowTwips{};
    std::array<double, kStarCount> m_rowScale{};
    std::array<int, kStarCount> m_row{};
};

} // namespace cover
