#pragma once

#include "cover/controls.h"
#include "cover/starField.h"
#include "platform/screen.h"

#include <QRegion>
#include <array>

class QPainter;

// The thirty dots of a star field as a window draws them on black: their labels, the field that
// moves them, a fresh layout for the window's size, a drift step that says where to draw again,
// and the drawing. The star-field window and its companions on other monitors share it.
namespace cover {

class StarSprites {
public:
    // The designed captions "・" and fonts (12 and 24 points); the first layout replaces them.
    StarSprites();

    std::array<DrawnLabel, kStarCount> labels;
    StarField field;

    // Captions "0" to "29" instead of the dots.
    void number();
    // A fresh random layout, seeded from the clock, for a window of size pixels on monitor m.
    void layout(QSize size, const platform::screen::Metrics& m);
    // One drift step in a window width pixels wide; returns where to draw again (empty when
    // nothing changed).
    QRegion step(int width, const platform::screen::Metrics& m);
    // Draws region: black, and the dots' ink over it.
    void paint(QPainter& p, const QRegion& region) const;
    // Whether pos (window pixels) is on a dot, where clicks are not the window's.
    bool hitsDot(QPoint pos) const;

private:
    QPoint position(int i, const platform::screen::Metrics& m) const;
};

} // namespace cover
