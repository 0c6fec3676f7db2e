#pragma once

#include "platform/drawing/dirtyBands.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <array>
#include <memory>

class QPainter;
class QRegion;
class QWidget;

// Small pictures (sprites) that move every few milliseconds over a background of one colour that
// fills a widget, the surface, put on the screen one step at a time. The surface always shows
// what paint() draws: the background, then each sprite in index order, blended by its alpha.
// Where the window system allows, a step goes to it straight from pictures it holds (on X11: a
// few requests, one write, no round trip; on Wayland: buffers of its own, redrawn where sprites
// moved), past the toolkit's painting; elsewhere the surface is repainted where sprites moved.
namespace platform::window {

// The bounding box of the pixels of picture whose alpha is not 0; empty when there are none.
QRect inkBounds(const QImage& picture);

class SpriteLayer {
public:
    // The toolkit's way: repaints the surface where sprites moved. AtOnce saves the event loop a
    // wake-up per step; on Wayland the repaint waits for the compositor's next frame, as Qt 6.4's
    // plugin must not commit a new frame while it may still be handling the last one's answer
    // on its own thread.
    enum class Repaint { AtOnce, AtNextFrame };
    // The layer that paints through the toolkit alone, where the window system offers no
    // cheaper one (windowSystem().spriteLayer() gives the cheapest). The surface's paint event
    // must draw through paint() alone.
    static std::unique_ptr<SpriteLayer> byToolkit(QWidget* surface, const QColor& background,
                                                  Repaint when = Repaint::AtOnce);
    virtual ~SpriteLayer();
    SpriteLayer(const SpriteLayer&) = delete;
    SpriteLayer& operator=(const SpriteLayer&) = delete;

    // How many sprites there are, 0..kMaxSprites; new ones have no picture.
    void setCount(int count);
    int count() const { return m_count; }
    // Sprite k's picture; its fully transparent pixels draw nothing, the others are blended.
    void setPicture(int k, const QPixmap& picture);
    // Sprite k's top-left corner in the surface's coordinates; shown at the next commit().
    void move(int k, QPoint topLeft) { m_sprites[k].pos = topLeft; }
    QPoint position(int k) const { return m_sprites[k].pos; }

    // Draws the part region of the surface as it stands now.
    void paint(QPainter& p, const QRegion& region) const;
    // The same from the surface's own paint event, where the surface is the layer's alone. On
    // X11 and Wayland a whole window is then drawn by the layer too, and Qt keeps no copy of it.
    virtual void paintSurface(const QRegion& region);
    // Puts on the screen what moved since the last commit; nothing while the surface is hidden.
    virtual void commit() = 0;
    // Whether the layer draws its surface, as it does at first. While it does not (the surface
    // draws itself otherwise), it holds nothing of it in the window system and commit() shows
    // nothing.
    virtual void setDrawing(bool drawing) { m_drawing = drawing; }
    bool drawing() const { return m_drawing; }
    // Whether steps go to the window system past the toolkit's painting.
    virtual bool direct() const { return false; }
    // Whether steps cost little enough that waking the event loop for them would cost as much
    // again: then commit() is best called from a StepTimer's tick beside the event loop, where
    // it paints nothing itself (what it cannot draw straight is posted to the GUI thread).
    virtual bool stepsBesideEventLoop() const { return false; }

protected:
    SpriteLayer(QWidget* surface, const QColor& background);

    struct Sprite {
        QPixmap picture;
        QRect ink;   // the part of picture that is not fully transparent, in logical pixels
        QPoint pos;  // where it is now
        QRect drawn; // where its ink is on the screen, as far as the last commit knows
    };
    // Where sprite k's ink is now.
    QRect inkNow(int k) const {
        const Sprite& s = m_sprites[k];
        return s.ink.isEmpty() ? QRect() : s.ink.translated(s.pos);
    }
    // Repaints the surface where sprites moved (see Repaint).
    void repaintMoved(Repaint when = Repaint::AtOnce);
    // The surface repainted whole, later; from a tick too.
    void updateSurface();
    // Called when a sprite's picture changed.
    virtual void pictureChanged(int) {}

    QWidget* m_surface;
    QColor m_background;
    std::array<Sprite, kMaxSprites> m_sprites;
    int m_count = 0;
    bool m_drawing = true;

private:
    DirtyBands m_bands;
};

} // namespace platform::window
