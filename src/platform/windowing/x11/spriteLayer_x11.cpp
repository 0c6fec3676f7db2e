#include "platform/windowing/x11/spriteLayer_x11.h"

#include "platform/windowing/x11/x11pixels.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <vector>
#include <xcb/render.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace platform::window::x11 {
namespace {

// Each sprite's pixmap carries this much background on its right: a sprite that moved left by
// up to this many pixels is cleared behind and drawn anew by one copy.
constexpr int kMargin = 16;
// The same for glyphs: as far as the fastest dot moves in a step at 96 dots per inch. A glyph
// writes its whole margin, clearing where the sprite was however far it moved. Each picture has
// two glyphs, with this margin and with none (a sprite that jumped), shared by every sprite that
// shows the same picture: the server then looks up and reads each glyph once for all the sprites
// that show it, and those look-ups, missing its caches after the pause between steps, are most of
// what a step costs it. So one margin for every distance: a glyph for each distance moved writes
// half the pixels (a quarter fewer cache lines) but doubles the glyphs a step uses, and cost the
// server no less; a fill where the sprite was and a glyph without margin cost it more.
constexpr int kGlyphMargin = 8;

// One element of a glyph-drawing request: the pen moves by dx, dy, then one glyph is drawn.
// Left uninitialised where arrays of them are made each step; set() fills every byte.
struct GlyphElement {
    std::uint8_t count;
    std::uint8_t pad[3];
    std::int16_t dx;
    std::int16_t dy;
    std::uint32_t glyph;
    void set(QPoint pen, std::uint32_t id) {
        count = 1;
        pad[0] = pad[1] = pad[2] = 0;
        dx = std::int16_t(pen.x());
        dy = std::int16_t(pen.y());
        glyph = id;
    }
};
static_assert(sizeof(GlyphElement) == 12);

// The glyph of picture shape, with its margin or without.
std::uint32_t glyphId(int shape, bool margin) { return std::uint32_t(shape * 2 + margin + 1); }

// Whether two rectangles that are not empty share a pixel; QRect's own is not inlined, and
// steps ask often.
bool meet(const QRect& a, const QRect& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// Whether every pixel of the picture is white at some opacity: then the X server can draw it as
// a glyph of its alpha, with white, exactly as the toolkit blends it.
bool whiteWithAlpha(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (qRed(line[x]) != a || qGreen(line[x]) != a || qBlue(line[x]) != a)
                return false;
        }
    }
    return true;
}

// At most two rectangles per sprite, none empty: where a step writes (one, or where it was and
// where it is).
struct Rects {
    std::array<QRect, 2> r;
    int n = 0;
    bool intersects(const Rects& o) const {
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < o.n; ++b)
                if (meet(r[a], o.r[b]))
                    return true;
        return false;
    }
};

class X11SpriteLayer : public SpriteLayer, public QObject {
public:
    X11SpriteLayer(QWidget* surface, const QColor& background, xcb_connection_t* c)
        : SpriteLayer(surface, background), m_c(c) {
        surface->installEventFilter(this);
        // A window of black and white glyphs needs no copy of its pixels in the program: the
        // layer draws its paint events too, and Qt allocates no window-sized image for it.
        if (surface->isWindow() && m_black && rootFits()) {
            m_onScreen = true;
            surface->setAttribute(Qt::WA_PaintOnScreen);
        }
    }

    ~X11SpriteLayer() override {
        if (!qGuiApp)
            return;
        for (const Pix& p : m_pix)
            if (p.id)
                xcb_free_pixmap(m_c, p.id);
        if (m_glyphSet)
            xcb_render_free_glyph_set(m_c, m_glyphSet);
        if (m_white)
            xcb_render_free_picture(m_c, m_white);
        if (m_windowPicture)
            xcb_render_free_picture(m_c, m_windowPicture);
        if (m_gcWindow)
            xcb_free_gc(m_c, m_gcWindow);
        if (m_gcPixmap)
            xcb_free_gc(m_c, m_gcPixmap);
        xcb_flush(m_c);
    }

    bool direct() const override { return m_state != State::Refused; }
    bool stepsBesideEventLoop() const override { return direct(); }

    void commit() override {
        if (m_state == State::Refused)
            return repaintMoved();
        if (!m_surface->isVisible() || !prepare()) {
            // Nothing of it is on the screen; the toolkit paints it whole when it is shown.
            forgetDrawn();
            return;
        }
        if (m_state == State::Refused)
            return repaintMoved();
        step();
    }

    void paintSurface(const QRegion& region) override {
        // A surface within a window that other layers draw on the screen is drawn here too.
        if (!m_onScreen && m_surface->window()->testAttribute(Qt::WA_PaintOnScreen) && prepare() &&
            m_state != State::Refused && !m_black)
            return paintNative(region);
        if (!m_onScreen)
            return SpriteLayer::paintSurface(region);
        if (!prepare() || m_state == State::Refused || !m_windowPicture) {
            // The window is not as it looked beforehand: Qt paints it after all.
            m_onScreen = false;
            m_surface->setAttribute(Qt::WA_PaintOnScreen, false);
            m_surface->update();
            return;
        }
        paintNative(region);
    }

protected:
    void pictureChanged(int k) override {
        m_pix[k].stale = true;
        m_anyStale = true;
        m_pix[k].glyph = whiteWithAlpha(m_sprites[k].picture.toImage());
        m_rowsStale = true;
        if (m_sprites[k].picture.devicePixelRatio() != 1)
            m_state = State::Refused;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The toolkit answers an exposure from its own copy of the window, which does not hold
        // what the steps drew: let it paint the surface afresh first.
        if (event->type() == QEvent::Expose && watched == m_handle && !m_onScreen)
            m_surface->update();
        if (watched == m_surface) {
            if (event->type() == QEvent::MouseMove)
                m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint();
            else if (event->type() == QEvent::Leave)
                m_pointer.reset();
        }
        return false;
    }

private:
    enum class State { Unknown, Ready, Refused };
    struct Pix {
        xcb_pixmap_t id = 0;
        QSize size;
        bool stale = true;
        bool glyph = false; // drawn as a glyph of its alpha
        int shape = -1;     // its glyphs' picture in m_shapes, once added
    };
    // A picture held as glyphs: its ink's alpha, and how many sprites show it.
    struct Shape {
        QImage alpha;
        int users = 0;
    };

    void forgetDrawn() {
        for (int k = 0; k < m_count; ++k)
            m_sprites[k].drawn = inkNow(k);
    }

    // The window, its visual and the graphics contexts; false while the window does not exist.
    bool prepare() {
        QWidget* top = m_surface->window();
        const auto id = xcb_window_t(top->internalWinId());
        if (!id)
            return false;
        if (id != m_window) {
            m_window = id;
            if (!visualFits())
                m_state = State::Refused;
            if (m_state == State::Refused)
                return true;
            // A window made anew (new flags) has a new handle to watch.
            if (m_handle)
                m_handle->removeEventFilter(this);
            m_handle = top->windowHandle();
            if (m_handle)
                m_handle->installEventFilter(this);
            m_origin = QPoint(-1, -1);
            prepareRender();
        }
        if (!m_gcWindow) {
            m_gcWindow = xcb_generate_id(m_c);
            m_gcPixmap = xcb_generate_id(m_c);
            // No exposure events for copies: they would wake the program after every step.
            const uint32_t values[] = {m_pixel, 0};
            xcb_create_gc(m_c, m_gcWindow, m_window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                          values);
            xcb_create_gc(m_c, m_gcPixmap, m_window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                          values);
            m_maxRequestBytes = std::size_t(xcb_get_maximum_request_length(m_c)) * 4;
            m_state = State::Ready;
        }
        // Steps draw only within the surface, as far as it lies in its window.
        // Asked every step: a surface that is its window, as the star field's, needs no mapping.
        const bool whole = m_surface == top;
        const QPoint origin = whole ? QPoint(0, 0) : m_surface->mapTo(top, QPoint(0, 0));
        const QRect clip = whole ? top->rect() : QRect(origin, m_surface->size()) & top->rect();
        if (origin != m_origin || clip != m_clip) {
            m_origin = origin;
            m_clip = clip;
            const xcb_rectangle_t r{int16_t(clip.x()), int16_t(clip.y()), uint16_t(clip.width()),
                                    uint16_t(clip.height())};
            xcb_set_clip_rectangles(m_c, XCB_CLIP_ORDERING_UNSORTED, m_gcWindow, 0, 0, 1, &r);
            if (m_windowPicture)
                xcb_render_set_picture_clip_rectangles(m_c, m_windowPicture, 0, 0, 1, &r);
        }
        return true;
    }

    // Many sprites at once go as glyphs of one request (Render), one colour over the background:
    // one request per step, where a copy each costs the X server several times as much.
    void prepareRender() {
        if (m_windowPicture) {
            xcb_render_free_picture(m_c, m_windowPicture);
            m_windowPicture = 0;
        }
        if (!m_black)
            return;
        xcb_render_pictformat_t a8 = 0, windowFormat = 0;
        if (!renderFormats(a8, windowFormat))
            return;
        if (!m_glyphSet) {
            m_glyphSet = xcb_generate_id(m_c);
            xcb_render_create_glyph_set(m_c, m_glyphSet, a8);
            m_white = xcb_generate_id(m_c);
            xcb_render_create_solid_fill(m_c, m_white, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
        }
        m_windowPicture = xcb_generate_id(m_c);
        xcb_render_create_picture(m_c, m_windowPicture, m_window, windowFormat, 0, nullptr);
        followPointer();
    }

    // Whether the server's Render has solid fills (0.10), and its formats for an 8-bit alpha
    // mask and for the window's visual.
    bool renderFormats(xcb_render_pictformat_t& a8, xcb_render_pictformat_t& windowFormat) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_render_id);
        if (!ext || !ext->present)
            return false;
        auto* version =
            xcb_render_query_version_reply(m_c, xcb_render_query_version(m_c, 0, 11), nullptr);
        const bool solidFill =
            version && (version->major_version > 0 || version->minor_version >= 10);
        std::free(version);
        auto* formats =
            xcb_render_query_pict_formats_reply(m_c, xcb_render_query_pict_formats(m_c), nullptr);
        if (!solidFill || !formats) {
            std::free(formats);
            return false;
        }
        for (auto f = xcb_render_query_pict_formats_formats_iterator(formats); f.rem;
             xcb_render_pictforminfo_next(&f)) {
            const auto& d = f.data->direct;
            if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 8 &&
                d.alpha_mask == 0xFF && !d.red_mask && !d.green_mask && !d.blue_mask)
                a8 = f.data->id;
        }
        for (auto s = xcb_render_query_pict_formats_screens_iterator(formats); s.rem;
             xcb_render_pictscreen_next(&s))
            for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem;
                 xcb_render_pictdepth_next(&d))
                for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                     xcb_render_pictvisual_next(&v))
                    if (v.data->visual == m_visual)
                        windowFormat = v.data->format;
        std::free(formats);
        return a8 && windowFormat;
    }

    // Where the pointer is and how far its cursor reaches, for drawGlyphs: asked once, then
    // followed.
    void followPointer() {
        m_surface->setMouseTracking(true);
        QPoint pointer = QCursor::pos();
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_c, &xcb_xfixes_id);
        if (fixes && fixes->present) {
            std::free(
                xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 4, 0), nullptr));
            if (auto* cursor = xcb_xfixes_get_cursor_image_reply(
                    m_c, xcb_xfixes_get_cursor_image(m_c), nullptr)) {
                pointer = QPoint(cursor->x, cursor->y);
                m_cursorBox = QRect(-cursor->xhot - 1, -cursor->yhot - 1, cursor->width + 2,
                                    cursor->height + 2);
                std::free(cursor);
            }
        }
        pointer = m_surface->mapFromGlobal(pointer);
        if (m_surface->rect().contains(pointer))
            m_pointer = pointer;
    }

    // Whether the window takes pixels as the toolkit's images hold them: true colour with
    // 8 bits per channel, 32 bits per pixel, least significant byte first, like this machine.
    bool visualFits() {
        auto* attrs =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_window), nullptr);
        auto* geometry = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_window), nullptr);
        m_visual = attrs ? attrs->visual : 0;
        m_depth = geometry ? geometry->depth : 0;
        std::free(attrs);
        std::free(geometry);
        return fits(m_visual, m_depth);
    }

    // The same for the screen's own visual, which Qt gives its windows, before there is one;
    // and whether the server draws glyphs.
    bool rootFits() {
        const xcb_query_extension_reply_t* render = xcb_get_extension_data(m_c, &xcb_render_id);
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        return render && render->present && root && fits(root->root_visual, root->root_depth);
    }

    bool fits(xcb_visualid_t visual, std::uint8_t depth) {
        if (m_surface->devicePixelRatioF() != 1 || Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
            return false;
        if (!takesImageBytes(xcb_get_setup(m_c), visual, depth))
            return false;
        m_pixel = m_background.rgb() | (depth == 32 ? 0xFF000000u : 0u);
        return true;
    }

    // Puts image at (x, y) of drawable, in as many requests as the server's limit asks.
    void putImage(xcb_drawable_t drawable, xcb_gcontext_t gc, const QImage& image, int x, int y) {
        const int w = image.width();
        const std::size_t line = std::size_t(w) * 4;
        const int rowsPerRequest = std::max<int>(1, int((m_maxRequestBytes - 64) / line));
        for (int row = 0; row < image.height(); row += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, image.height() - row);
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, uint16_t(w), uint16_t(rows),
                          int16_t(x), int16_t(y + row), 0, m_depth, uint32_t(line * rows),
                          image.constScanLine(row));
        }
    }

    // Sprite k's ink composed over the background, with the margin, in the server.
    void upload(int k) {
        Pix& pix = m_pix[k];
        pix.stale = false;
        const Sprite& s = m_sprites[k];
        if (pix.shape >= 0)
            --m_shapes[std::size_t(pix.shape)].users;
        pix.shape = -1;
        const QSize size = s.ink.isEmpty() ? QSize() : s.ink.size() + QSize(kMargin, 0);
        if (size != pix.size && pix.id) {
            xcb_free_pixmap(m_c, pix.id);
            pix.id = 0;
        }
        pix.size = size;
        if (size.isEmpty())
            return;
        if (!pix.id) {
            pix.id = xcb_generate_id(m_c);
            xcb_create_pixmap(m_c, m_depth, pix.id, m_window, uint16_t(size.width()),
                              uint16_t(size.height()));
        }
        if (pix.glyph && m_windowPicture)
            pix.shape = shapeOf(s);
        QImage image(size, QImage::Format_RGB32);
        image.fill(m_background);
        QPainter p(&image);
        p.drawPixmap(QPoint(0, 0), s.picture, s.ink);
        p.end();
        putImage(pix.id, m_gcPixmap, image, 0, 0);
    }

    // The shape that holds sprite s's ink as glyphs: one that holds the same alpha, else one
    // added, in the place of one that no sprite shows any longer where there is one.
    int shapeOf(const Sprite& s) {
        QImage ink(s.ink.size(), QImage::Format_Alpha8);
        ink.fill(0);
        QPainter a(&ink);
        a.setCompositionMode(QPainter::CompositionMode_Source);
        a.drawImage(QPoint(0, 0), s.picture.toImage(), s.ink);
        a.end();
        int unused = -1;
        for (std::size_t i = 0; i < m_shapes.size(); ++i) {
            if (m_shapes[i].alpha == ink) {
                ++m_shapes[i].users;
                return int(i);
            }
            if (!m_shapes[i].users && unused < 0)
                unused = int(i);
        }
        if (unused >= 0) {
            const std::uint32_t ids[] = {glyphId(unused, false), glyphId(unused, true)};
            xcb_render_free_glyphs(m_c, m_glyphSet, 2, ids);
        } else {
            unused = int(m_shapes.size());
            m_shapes.emplace_back();
        }
        Shape& shape = m_shapes[std::size_t(unused)];
        shape.alpha = ink;
        shape.users = 1;
        // Drawn by replacing what is beneath: the margin, transparent, clears behind it.
        QImage alpha(ink.size() + QSize(kGlyphMargin, 0), QImage::Format_Alpha8);
        alpha.fill(0);
        QPainter m(&alpha);
        m.setCompositionMode(QPainter::CompositionMode_Source);
        m.drawImage(QPoint(0, 0), ink);
        m.end();
        for (const bool margin : {false, true}) {
            // Its own copy: rows of glyph data are padded to four bytes, as QImage's are.
            const QImage part =
                alpha.copy(0, 0, ink.width() + (margin ? kGlyphMargin : 0), ink.height());
            const xcb_render_glyphinfo_t info{
                uint16_t(part.width()), uint16_t(part.height()), 0, 0, 0, 0};
            const std::uint32_t id = glyphId(unused, margin);
            xcb_render_add_glyphs(m_c, m_glyphSet, 1, &id, &info, uint32_t(part.sizeInBytes()),
                                  part.constBits());
        }
        return unused;
    }

    // Which sprites share rows of pixels; only they can meet while they move sideways.
    void findNeighbours() {
        m_rowsStale = false;
        for (int k = 0; k < m_count; ++k) {
            m_neighbourCount[k] = 0;
            const QRect a = inkNow(k);
            for (int j = 0; j < m_count && !a.isEmpty(); ++j) {
                const QRect b = inkNow(j);
                if (j != k && !b.isEmpty() && a.top() <= b.bottom() && b.top() <= a.bottom())
                    m_neighbours[k][m_neighbourCount[k]++] = std::uint8_t(j);
            }
        }
    }

    // Draws into the window what one step changed: for each sprite that moved, one glyph or copy
    // (and a fill where it was, unless its margin clears that). A sprite that comes near another
    // is composed with everything beneath it in the program and put as an image, so the window
    // always shows exactly what paint() draws. Runs every few milliseconds: two passes over the
    // sprites, a handful of requests, one write.
    void step() {
        if (m_anyStale) {
            m_anyStale = false;
            for (int k = 0; k < m_count; ++k)
                if (m_pix[k].stale)
                    upload(k);
        }
        const bool render = m_windowPicture && m_black;
        // Where each sprite was and what the step writes for it: the ink of one that stayed; for
        // one that moved, where it was (unless its margin clears that, single) and where it is.
        struct Moved {
            std::uint8_t k;
            bool glyph;
            bool margin; // its glyph's: when single
        };
        std::array<Moved, kMaxSprites> moved;
        int movedCount = 0;
        for (int k = 0; k < m_count; ++k) {
            Sprite& s = m_sprites[k];
            const QRect was = s.drawn;
            const QRect now = inkNow(k);
            Rects& w = m_writes[k];
            if (was == now) {
                w.r[0] = now;
                w.n = now.isEmpty() ? 0 : 1;
                continue;
            }
            s.drawn = now;
            const bool wasEmpty = was.isEmpty(), nowEmpty = now.isEmpty();
            if (wasEmpty != nowEmpty ||
                (!wasEmpty && (was.top() != now.top() || was.bottom() != now.bottom()))) {
                // A new layout or picture: rare; the toolkit paints it whole.
                m_rowsStale = true;
                forgetDrawn();
                updateSurface();
                return;
            }
            if (nowEmpty) {
                w.n = 0;
                continue;
            }
            const int dx = was.left() - now.left();
            const bool glyph = render && m_pix[k].shape >= 0;
            const bool single = dx > 0 && dx <= (glyph ? kGlyphMargin : kMargin);
            if (single) {
                w.r[0] = QRect(now.topLeft(),
                               QPoint(now.right() + (glyph ? kGlyphMargin : dx), now.bottom()));
                w.n = 1;
            } else {
                w.r[0] = was;
                w.r[1] = now;
                w.n = 2;
            }
            moved[movedCount++] = {std::uint8_t(k), glyph, single};
        }
        if (!movedCount)
            return;
        if (m_rowsStale)
            findNeighbours();

        // What each moved sprite takes: composed where its writes meet a neighbour's, else a fill
        // where it was (unless single) and a glyph or a copy where it is.
        std::array<xcb_rectangle_t, kMaxSprites> fills;
        std::array<std::uint8_t, kMaxSprites> composed, copies;
        std::array<Glyph, kMaxSprites> glyphs;
        int fillCount = 0, composedCount = 0, copyCount = 0, glyphCount = 0;
        for (int i = 0; i < movedCount; ++i) {
            const int k = moved[i].k;
            const Rects& w = m_writes[k];
            bool meets = false;
            for (int n = 0; n < m_neighbourCount[k] && !meets; ++n)
                meets = w.intersects(m_writes[m_neighbours[k][n]]);
            if (meets) {
                composed[composedCount++] = std::uint8_t(k);
                continue;
            }
            if (w.n == 2) {
                const QRect& r = w.r[0];
                fills[fillCount++] = {int16_t(r.x() + m_origin.x()), int16_t(r.y() + m_origin.y()),
                                      uint16_t(r.width()), uint16_t(r.height())};
            }
            if (moved[i].glyph)
                glyphs[glyphCount++] = {w.r[w.n - 1], glyphId(m_pix[k].shape, moved[i].margin)};
            else
                copies[copyCount++] = std::uint8_t(k);
        }
        if (fillCount)
            xcb_poly_fill_rectangle(m_c, m_window, m_gcWindow, uint32_t(fillCount), fills.data());
        if (glyphCount)
            drawGlyphs(glyphs, glyphCount);
        for (int i = 0; i < copyCount; ++i) {
            const int k = copies[i];
            const QRect& r = m_writes[k].r[m_writes[k].n - 1];
            const QPoint at = r.topLeft() + m_origin;
            xcb_copy_area(m_c, m_pix[k].id, m_window, m_gcWindow, 0, 0, int16_t(at.x()),
                          int16_t(at.y()), uint16_t(r.width()), uint16_t(r.height()));
        }
        // Composed last: what they put is final wherever their writes meet another's.
        for (int i = 0; i < composedCount; ++i) {
            const Rects& w = m_writes[composed[i]];
            for (int n = 0; n < w.n; ++n)
                compose(w.r[n]);
        }
        xcb_flush(m_c);
    }

    // A glyph to draw: where it writes in the surface, and which of the sprite's it is.
    struct Glyph {
        QRect box;
        std::uint32_t id;
    };
    // The glyphs of a step (count of them), in one request per group. The X server
    // counts a glyph request as drawing over the box around all its glyphs; where that box holds
    // a cursor drawn by the server (a virtual or remote X server), it takes the cursor down and
    // puts it back each time, which costs more than the glyphs. So glyphs apart from the pointer
    // go in groups whose boxes miss it: above, below, left and right of it, split by rows first
    // or by columns first, whichever makes fewer requests (each costs the server more than a few
    // glyphs).
    void drawGlyphs(const std::array<Glyph, kMaxSprites>& glyphs, int count) {
        enum Group { Hit, Above, Below, Left, Right, Groups };
        std::array<std::uint8_t, kMaxSprites> byRows, byColumns;
        unsigned rowGroups = 0, columnGroups = 0; // a bit per group used
        if (m_pointer) {
            const QRect cursor = m_cursorBox.translated(*m_pointer);
            for (int i = 0; i < count; ++i) {
                const QRect& box = glyphs[i].box;
                const bool above = box.bottom() < cursor.top();
                const bool below = box.top() > cursor.bottom();
                const bool left = box.right() < cursor.left();
                const bool right = box.left() > cursor.right();
                const bool hit = !above && !below && !left && !right;
                byRows[i] = hit ? Hit : above ? Above : below ? Below : left ? Left : Right;
                byColumns[i] = hit ? Hit : left ? Left : right ? Right : above ? Above : Below;
                rowGroups |= 1u << byRows[i];
                columnGroups |= 1u << byColumns[i];
            }
        } else {
            // No cursor in the surface: one group.
            std::fill_n(byRows.begin(), count, std::uint8_t(Below));
            rowGroups = 1u << Below;
            columnGroups = rowGroups;
        }
        const auto& group =
            std::popcount(columnGroups) < std::popcount(rowGroups) ? byColumns : byRows;
        // The elements group after group, each group's pen starting at the window's origin.
        std::array<int, Groups + 1> start{};
        for (int i = 0; i < count; ++i)
            ++start[group[i] + 1];
        for (int g = 0; g < Groups; ++g)
            start[g + 1] += start[g];
        std::array<int, Groups> end;
        std::copy(start.begin(), start.end() - 1, end.begin());
        std::array<QPoint, Groups> pens{};
        std::array<GlyphElement, kMaxSprites> elements;
        for (int i = 0; i < count; ++i) {
            const int g = group[i];
            const QPoint at = glyphs[i].box.topLeft() + m_origin;
            elements[end[g]++].set(at - pens[g], glyphs[i].id);
            pens[g] = at;
        }
        for (int g = 0; g < Groups; ++g)
            if (end[g] > start[g])
                xcb_render_composite_glyphs_32(
                    m_c, XCB_RENDER_PICT_OP_SRC, m_white, m_windowPicture, 0, m_glyphSet, 0, 0,
                    uint32_t((end[g] - start[g]) * sizeof(GlyphElement)),
                    reinterpret_cast<const std::uint8_t*>(elements.data() + start[g]));
    }

    // Draws region of the window afresh: the background, then each glyph over it; a sprite whose
    // ink meets another's, or that is no glyph, is composed in the program.
    void paintNative(const QRegion& region) {
        for (int k = 0; k < m_count; ++k)
            if (m_pix[k].stale)
                upload(k);
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : region) {
            const QRect w = r.translated(m_origin);
            rects.push_back(
                {int16_t(w.x()), int16_t(w.y()), uint16_t(w.width()), uint16_t(w.height())});
        }
        xcb_poly_fill_rectangle(m_c, m_window, m_gcWindow, uint32_t(rects.size()), rects.data());
        std::array<GlyphElement, kMaxSprites> elements;
        int count = 0;
        QPoint pen(0, 0);
        std::vector<QRect> composed;
        for (int k = 0; k < m_count; ++k) {
            const QRect ink = inkNow(k);
            if (ink.isEmpty() || !region.intersects(ink))
                continue;
            bool alone = asGlyph(k);
            for (int j = 0; j < m_count && alone; ++j)
                alone = j == k || !inkNow(j).intersects(ink);
            if (!alone) {
                for (const QRect& r : region)
                    if (r.intersects(ink))
                        composed.push_back(r & ink);
                continue;
            }
            const QPoint at = ink.topLeft() + m_origin;
            elements[count++].set(at - pen, glyphId(m_pix[k].shape, false));
            pen = at;
        }
        if (count) {
            // Over the background only where asked, then back to the whole surface.
            xcb_render_set_picture_clip_rectangles(m_c, m_windowPicture, 0, 0,
                                                   uint32_t(rects.size()), rects.data());
            xcb_render_composite_glyphs_32(m_c, XCB_RENDER_PICT_OP_OVER, m_white, m_windowPicture,
                                           0, m_glyphSet, 0, 0,
                                           uint32_t(count * sizeof(GlyphElement)),
                                           reinterpret_cast<const std::uint8_t*>(elements.data()));
            const xcb_rectangle_t clip{int16_t(m_clip.x()), int16_t(m_clip.y()),
                                       uint16_t(m_clip.width()), uint16_t(m_clip.height())};
            xcb_render_set_picture_clip_rectangles(m_c, m_windowPicture, 0, 0, 1, &clip);
        }
        for (const QRect& r : composed)
            compose(r);
        xcb_flush(m_c);
    }

    // Puts r of the surface, drawn in the program as a paint event would, into the window.
    void compose(const QRect& r) {
        const QRect part = r & QRect(QPoint(0, 0), m_surface->size());
        if (part.isEmpty())
            return;
        QImage image(part.size(), QImage::Format_RGB32);
        QPainter p(&image);
        p.translate(-part.topLeft());
        paint(p, QRegion(part));
        p.end();
        putImage(m_window, m_gcWindow, image, part.x() + m_origin.x(), part.y() + m_origin.y());
    }

    // A glyph puts white at its alpha in place of what is beneath: what the toolkit's blending
    // gives over black, and only there.
    bool asGlyph(int k) const { return m_windowPicture && m_pix[k].shape >= 0 && m_black; }

    xcb_connection_t* m_c;
    State m_state = State::Unknown;
    xcb_window_t m_window = 0;
    QPointer<QWindow> m_handle;
    xcb_gcontext_t m_gcWindow = 0;
    xcb_gcontext_t m_gcPixmap = 0;
    std::uint8_t m_depth = 24;
    xcb_visualid_t m_visual = 0;
    xcb_render_glyphset_t m_glyphSet = 0;
    xcb_render_picture_t m_white = 0;
    xcb_render_picture_t m_windowPicture = 0;
    std::optional<QPoint> m_pointer; // in the surface, while it is there
    // Where the cursor's image lies around the pointer; any cursor of up to 32 pixels square
    // unless the server says.
    QRect m_cursorBox{-32, -32, 64, 64};
    std::uint32_t m_pixel = 0;
    const bool m_black = m_background.rgb() == 0xFF000000u;
    bool m_onScreen = false; // the layer draws the window's paint events
    std::size_t m_maxRequestBytes = 262144;
    QPoint m_origin{-1, -1}; // the surface's top-left corner in its window
    QRect m_clip;
    std::array<Pix, kMaxSprites> m_pix;
    std::vector<Shape> m_shapes;
    // A step's own: what the step writes for each sprite (where a moved one was, unless its
    // margin clears that, and where it is; the others' ink).
    std::array<Rects, kMaxSprites> m_writes;
    bool m_anyStale = true; // a sprite's picture is not in the server yet
    bool m_rowsStale = true;
    std::array<std::array<std::uint8_t, kMaxSprites>, kMaxSprites> m_neighbours{};
    std::array<int, kMaxSprites> m_neighbourCount{};
};

} // namespace

std::unique_ptr<SpriteLayer> createSpriteLayer(QWidget* surface, const QColor& background) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    return std::make_unique<X11SpriteLayer>(surface, background, c);
}

} // namespace platform::window::x11
