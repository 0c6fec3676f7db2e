#pragma once

#include "platform/drawing/picture.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace platform::window {
class PictureLayer;
class SpriteLayer;
} // namespace platform::window

// The controls the cover windows are made of. Each reports a mouse button going down with the
// position on the screen, and swallows the press so it never reaches the window beneath.
namespace cover {

// A widget that reports a mouse button going down and swallows the press; the base of each
// control below.
class Pressable : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void mouseDown(Qt::MouseButton button, QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A label that sizes itself to its caption and draws it from a pixmap rendered once per caption,
// font or colour, so moving it costs no text drawing. Its background is transparent.
class CaptionLabel : public Pressable {
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget* parent);

    void setCaption(const QString& caption);
    const QString& caption() const { return m_caption; }
    void setTextColour(const QColor& colour);
    QSize sizeHint() const override { return size(); }
    const QPixmap& pixmap() const { return m_pixmap; }
    // While set, the label draws nothing and moving it repaints nothing: what lies beneath it
    // draws its caption instead. It still takes clicks.
    void setDrawnElsewhere(bool elsewhere);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    QPaintEngine* paintEngine() const override { return nullptr; }

private:
    void render();

    QString m_caption;
    QColor m_colour = Qt::black;
    QPixmap m_pixmap;
    bool m_drawnElsewhere = false;
};

// A label that its window draws instead of being a widget of its own, for many small labels that
// move together: moving thirty widgets costs several times what one paint of thirty pixmaps
// does. Sizes itself to its caption, rendered once per caption, font or colour.
class DrawnLabel {
public:
    void setCaption(const QString& caption);
    const QString& caption() const { return m_caption; }
    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    void setTextColour(const QColor& colour);
    void move(QPoint topLeft) { m_rect.moveTopLeft(topLeft); }
    // Where it takes clicks: the caption's advance by the font's height.
    QRect rect() const { return m_rect; }
    const QPixmap& pixmap() const { return m_pixmap; }
    // The part of rect() that drawing changes: the pixmap's pixels that are not fully
    // transparent, in the same coordinates; empty when none is. Outside it drawing the pixmap
    // changes nothing, so a repaint may be kept to it.
    QRect inkRect() const { return m_ink.translated(m_rect.topLeft()); }
    // That part of pixmap(), for drawing it alone at inkRect().topLeft().
    QRect inkSource() const { return m_ink; }

private:
    void render();

    QString m_caption;
    QFont m_font;
    QColor m_colour = Qt::black;
    QPixmap m_pixmap;
    QRect m_rect;
    QRect m_ink; // relative to m_rect
};

// An image that stretches its picture to its own size, proportions not kept. The picture is
// decoded once, straight to the held size (the device pixels of the screen it covers), beside
// the event loop, and every size the image takes is scaled from that copy, once per size change
// and never on a repaint: a size change never reads the file again, so the picture stays even
// when the file has gone meanwhile. Until a new picture or held size is decoded the image goes
// on showing what it showed, scaled to its size. Both copies are kept by a picture layer, where
// the window system keeps them best.
class StretchedImage : public Pressable {
    Q_OBJECT
public:
    // The picture shown (error null), or the error reading it raised (the picture shown before
    // stays).
    using Done = std::function<void(std::exception_ptr error)>;

    explicit StretchedImage(QWidget* parent);
    ~StretchedImage() override;

    // The size the picture is decoded to, in device pixels; until it is set, the image's own
    // size in device pixels when the picture is set. A new size decodes the picture at it once
    // (at once from the source's copy when it holds one); when that fails, the image goes on
    // scaling from the copy it has.
    void setHeldSize(QSize size);
    // The held size and the image's place at once, as when its monitor changes size: scaled
    // from the copy it has to the new place at once, then decoded at the new held size.
    void setHeldSize(QSize size, const QRect& geometry);
    QSize heldSize() const { return m_heldSize; }
    // Shows the picture in the file at path once it is decoded; "" shows none at once. done is
    // called from the event loop when it is shown or cannot be; a later call wins, and done of
    // an earlier one is then never called.
    void setPicture(const QString& path, Done done = {});
    // The same for source, which other images may share: each size is decoded once for all of
    // them. nullptr shows none, at once.
    void setPicture(std::shared_ptr<platform::picture::Source> source, Done done = {});
    // What it shows, for other images to share; nullptr when it shows none.
    const std::shared_ptr<platform::picture::Source>& source() const { return m_source; }
    bool hasPicture() const;
    // Whether a picture or held size asked for is still being decoded.
    bool loading() const { return m_loading; }
    // What is drawn from, where the program holds it; for tests and benchmarks.
    const QImage& shown() const;
    QSize scaledSize() const;
    int scalings() const { return m_scalings; }
    // Whether the image, with the widgets over it that draw through layers (a band that draws
    // its text, a label drawn elsewhere), is all its window shows; see PictureLayer.
    void setDrawsWindow(bool alone);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Painted through its window's copy or by its layer, never by an engine of its own.
    QPaintEngine* paintEngine() const override { return nullptr; }

private:
    // Asks for source at the held size; shows it when it comes unless asked again meanwhile.
    void fetch(std::shared_ptr<platform::picture::Source> source, Done done);
    void refetch();
    void showHeld(std::shared_ptr<platform::picture::Source> source);
    void scaleToSize();
    // The image's size in device pixels.
    QSize deviceSize() const;

    QSize m_heldSize;
    std::shared_ptr<platform::picture::Source> m_source;
    // The copy at the held size, shared with the source, and the one at the image's size (the
    // held one itself when the sizes agree).
    std::unique_ptr<platform::window::PictureLayer> m_layer;
    int m_scalings = 0;
    int m_ticket = 0; // of the last request; earlier answers are dropped
    // What the last request asks for, while it is decoded.
    std::shared_ptr<platform::picture::Source> m_pending;
    bool m_loading = false;
};

// An opaque rectangle of one colour, without caption.
class ColourBox : public Pressable {
    Q_OBJECT
public:
    ColourBox(QWidget* parent, const QColor& colour);
    // A layer of sprites over the box's colour that draws the box instead; nullptr for none.
    void setOverlay(platform::window::SpriteLayer* overlay);
    const platform::window::SpriteLayer* overlay() const { return m_overlay; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QPaintEngine* paintEngine() const override { return nullptr; }

private:
    QColor m_colour;
    platform::window::SpriteLayer* m_overlay = nullptr;
};

} // namespace cover
