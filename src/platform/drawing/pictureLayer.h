#pragma once

#include "platform/drawing/picture.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <memory>

class QWidget;

// Where a picture stretched over a widget, the image, is kept and drawn from. The image holds two
// copies of a picture source: the held one (at the size it was decoded to, to scale from) and the
// shown one (at the image's size, often the held one itself). Where the window system can keep
// them (on X11: pixmaps in the X server, one per source and size for every window of the
// program), the layer puts them there and the program lets its own pixels go; the window is then
// drawn by the layers alone and Qt keeps no copy of it either. Elsewhere the layer holds the
// images and paints from them, as any widget does.
namespace platform::window {

class PictureLayer {
public:
    // The layer that holds the images and paints them through the toolkit, where the window
    // system offers no cheaper one (windowSystem().pictureLayer() gives the cheapest). The
    // image's paint event must draw through paint() alone.
    static std::unique_ptr<PictureLayer> byToolkit(QWidget* image);
    virtual ~PictureLayer();
    PictureLayer(const PictureLayer&) = delete;
    PictureLayer& operator=(const PictureLayer&) = delete;

    // Holds source's copy at size as the held copy when the source or the window system holds
    // one, without decoding; whether it did.
    virtual bool adoptHeld(const std::shared_ptr<picture::Source>& source, QSize size);
    // Holds picture, source's copy at its size as the source decoded it, as the held copy.
    virtual void setHeld(const std::shared_ptr<picture::Source>& source, const QImage& picture);
    // Shows the held copy stretched to size: the held copy itself when the sizes agree, else
    // scaled from it once (picture::scaled).
    virtual void showAt(QSize size);
    // Lets the shown copy go (the held one stays), as before a new picture is read.
    virtual void dropShown();
    // Holds and shows nothing.
    virtual void clear();
    bool hasHeld() const { return !m_heldSize.isEmpty(); }
    QSize heldSize() const { return m_heldSize; }
    QSize shownSize() const { return m_shownSize; }
    // What the image shows as the program holds it; null where only the window system does.
    const QImage& shown() const { return m_shown; }

    // Whether the image, with the widgets over it that draw through layers (a sprite layer's
    // surface, a widget that draws nothing), is all its window shows. Only then may a layer draw
    // the window itself, past the toolkit's copy of it: the window's paint engine is then none
    // (its paintEngine() returns nullptr), the layer sends the window's widgets their paint
    // events, and they paint through their layers alone. A picture with transparency is drawn
    // by the toolkit all the same.
    virtual void setDrawsWindow(bool alone) { m_drawsWindow = alone; }
    // Draws the part region of the image, from its paint event.
    virtual void paint(const QRegion& region);

protected:
    explicit PictureLayer(QWidget* image) : m_image(image) {}

    QWidget* m_image;
    QSize m_heldSize;
    QSize m_shownSize;
    QImage m_held;
    QImage m_shown;
    bool m_drawsWindow = false;
};

} // namespace platform::window
