#include "platform/windowing/wayland/spriteLayer_wayland.h"

#include "platform/drawing/stepTimer.h"
#include "platform/windowing/wayland/layershell.h"
#include "platform/windowing/wayland/shm.h"
#include "platform/windowing/wayland/waylandwindows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace platform::window::wayland {
namespace {

using platform::wayland::Shm;
using platform::wayland::shm;

// The compositor is given one buffer, again and again, with the damage of each step: a compositor
// that copies what changed at each commit gives it back at once, and one that draws from it
// (pixman renderers) holds it and says nothing, so that a step wakes no thread of Qt's, which read
// every message on the connection. A second buffer is made only while the size changes.
constexpr int kBuffers = 2;

using Inks = std::array<QRect, kMaxSprites>;

// Compositors take a damage of many rectangles as the box around them all (wlroots: beyond 20,
// with the frames before included), which for dots spread over a screen is the whole of it. The
// damage goes as at most kDamageBoxes boxes that share no rows, so that the same boxes a frame
// later still make few rectangles together: rows that meet are one box, then the two boxes
// next to each other whose joining adds the least area are joined, until few enough are left.
constexpr int kDamageBoxes = 16;

// Whether two rectangles that are not empty share a pixel; QRect's own is not inlined, and a
// step asks rectangles times sprites times.
bool meet(const QRect& a, const QRect& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// The box around two rectangles that are not empty; inline, as meet().
QRect join(const QRect& a, const QRect& b) {
    return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                 QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

int coarseDamage(const QRegion& fine, const QRect& within, std::array<QRect, 64>& out) {
    int n = 0;
    // QRegion's rectangles come by top, then left.
    for (const QRect& r0 : fine) {
        const QRect r = r0 & within;
        if (r.isEmpty())
            continue;
        if (n > 0 && r.top() <= out[n - 1].bottom()) {
            out[n - 1] = join(out[n - 1], r);
            continue;
        }
        if (n == int(out.size())) {
            out[n - 1] = join(out[n - 1], r);
            continue;
        }
        out[n++] = r;
    }
    // Joined boxes may now meet the one after them.
    const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    int m = 0;
    for (int k = 0; k < n; ++k) {
        if (m > 0 && out[k].top() <= out[m - 1].bottom())
            out[m - 1] = join(out[m - 1], out[k]);
        else
            out[m++] = out[k];
    }
    n = m;
    while (n > kDamageBoxes) {
        int best = 0;
        qint64 bestCost = std::numeric_limits<qint64>::max();
        for (int k = 0; k + 1 < n; ++k) {
            const qint64 cost = area(join(out[k], out[k + 1])) - area(out[k]) - area(out[k + 1]);
            if (cost < bestCost) {
                bestCost = cost;
                best = k;
            }
        }
        out[best] = join(out[best], out[best + 1]);
        for (int k = best + 1; k + 1 < n; ++k)
            out[k] = out[k + 1];
        --n;
    }
    return n;
}

struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    std::size_t bytes = 0;
    QImage image;      // over data
    bool busy = false; // the compositor holds it
    bool whole = true; // none of it is known to be right
    Inks drawn{};      // where the sprites' ink is in it
    QRegion extra;     // asked to be drawn again since it was last brought up to date
};

void onRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

const wl_buffer_listener bufferListener{onRelease};

class WaylandSpriteLayer : public SpriteLayer, public QObject {
public:
    WaylandSpriteLayer(QWidget* surface, const QColor& background, Shm& s)
        : SpriteLayer(surface, background), m_shm(s), m_child(!surface->isWindow()) {
        surface->installEventFilter(this);
        // Qt keeps no window-sized copy and attaches no buffer of its own: the paint events
        // come here, and the layer's buffers are the window's only content.
        if (!m_child)
            surface->setAttribute(Qt::WA_PaintOnScreen);
        if (surface->isVisible())
            watchWindow();
    }

    ~WaylandSpriteLayer() override {
        if (qGuiApp)
            dropSurface();
    }

    void setDrawing(bool drawing) override {
        SpriteLayer::setDrawing(drawing);
        if (!drawing)
            dropSurface();
    }

    bool direct() const override { return m_onScreen; }
    bool stepsBesideEventLoop() const override { return m_onScreen; }

    void commit() override {
        if (!m_drawing)
            return;
        if (!m_onScreen)
            return repaintMoved(Repaint::AtNextFrame);
        dispatch();
        // A band whose surface is not made yet is drawn by Qt, whose paint makes it.
        if (!present() && m_child)
            repaintMoved(Repaint::AtNextFrame);
    }

    void paintSurface(const QRegion& region) override {
        // A band's window painted by Qt has what lies beneath its surface drawn there too, so
        // that it is right before the surface is shown and wherever it is not.
        if (!m_onScreen || (m_child && !m_surface->window()->testAttribute(Qt::WA_PaintOnScreen)))
            SpriteLayer::paintSurface(region);
        if (!m_onScreen)
            return;
        watchWindow();
        if (m_surface->devicePixelRatioF() != 1)
            return giveUp();
        const QRegion part = region & m_surface->rect();
        m_extra += part;
        for (Buffer& b : m_buffers)
            b.extra += part;
        present();
    }

protected:
    // A picture changed in place: every buffer is drawn again.
    void pictureChanged(int k) override {
        m_composed[k] = QImage();
        redrawAll();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_watched && event->type() == QEvent::Expose)
            m_exposed = m_watched->isExposed();
        if (watched == m_surface) {
            // Not yet shown again: what it was exposed as before is gone.
            if (event->type() == QEvent::Show && watchWindow())
                m_exposed = m_watched->isExposed() && m_watched->isVisible();
            if (event->type() == QEvent::Hide)
                dropSurface();
            else if (event->type() == QEvent::Resize)
                redrawAll();
            else if (event->type() == QEvent::Move && m_sub)
                // Both the place, applied with the window's next frame, and the part of the
                // window the surface covers.
                dropSurface();
        }
        return false;
    }

private:
    // Qt calls a window exposed as soon as the compositor's first configure arrives on its own
    // thread, before it has acknowledged it; a buffer attached then ends the connection. The
    // exposure event comes after the acknowledgement, on the GUI thread.
    bool watchWindow() {
        QWindow* window = m_surface->window()->windowHandle();
        if (!window)
            return false;
        if (window == m_watched)
            return true;
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = window;
        m_exposed = window->isExposed();
        window->installEventFilter(this);
        return true;
    }

    void redrawAll() {
        m_whole = true;
        for (Buffer& b : m_buffers)
            b.whole = true;
    }

    void dispatch() {
        wl_display_dispatch_queue_pending(m_shm.display, m_shm.queue);
        dropSpares();
    }

    // Buffers of another size that the compositor gave back: none is drawn in again.
    void dropSpares() {
        for (Buffer& b : m_buffers)
            if (&b != m_last && b.buffer && !b.busy)
                destroy(b);
    }

    Inks inksNow() const {
        Inks now{};
        for (int k = 0; k < m_count; ++k)
            now[k] = inkNow(k);
        return now;
    }

    // What must be drawn again where the sprites were at before for them to be at now; false
    // when the sprites changed rows, and the whole surface is due.
    bool changed(const Inks& before, const Inks& now, QRegion& out) {
        for (int k = 0; k < kMaxSprites; ++k) {
            const QRect& a = before[k];
            const QRect& b = now[k];
            if (a.isEmpty() != b.isEmpty() ||
                (!a.isEmpty() && (a.top() != b.top() || a.height() != b.height())))
                return false;
        }
        m_bands.setRows(before);
        DirtyBands::Rects rects;
        const int n = m_bands.collect(before, now, rects);
        if (n > 0) {
            QRegion moved;
            moved.setRects(rects.data(), n);
            out += moved;
        }
        return true;
    }

    // The part of the surface its buffers show: all of a window; of a band, what lies within
    // its window, from its own top-left corner (empty when that lies outside).
    QSize shownSize() const {
        if (!m_child)
            return m_surface->size();
        const QPoint at = m_surface->mapTo(m_surface->window(), QPoint(0, 0));
        const QRect within = QRect(at, m_surface->size()) & m_surface->window()->rect();
        return within.topLeft() == at ? within.size() : QSize();
    }

    // The wl_surface the buffers go to, once there is one and the compositor lets it show
    // content: the window's own, or for a band a sub-surface of the layer's own over it.
    wl_surface* surface() {
        if (m_wl)
            return m_wl;
        QWidget* top = m_surface->window();
        QWindow* window = top->windowHandle();
        if (!m_drawing || !m_surface->isVisible() || !window)
            return nullptr;
        if (window != m_window) {
            if (m_window)
                QObject::disconnect(m_window, nullptr, this, nullptr);
            m_window = window;
            // Before Qt drops the wl_surface on hiding.
            QObject::connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
                if (!visible) {
                    m_exposed = false;
                    dropSurface();
                }
            });
        }
        // Until the window is exposed its surface may still be waiting for its role (the layer
        // shell's is given then), which a surface holding a buffer could no longer take.
        if (window != m_watched || !m_exposed || !window->isExposed())
            return nullptr;
        // Qt may call a surface without a shell role exposed at once; a layer surface takes a
        // buffer only once it has been configured.
        if (const auto* layer = platform::wayland::LayerWindow::of(top);
            layer && !layer->isConfigured())
            return nullptr;
        // Buffers are drawn at one pixel per logical pixel.
        if (m_surface->devicePixelRatioF() != 1) {
            if (!onStepThread())
                giveUp();
            return nullptr;
        }
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* own = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
        if (!own)
            return nullptr;
        if (!m_child) {
            m_wl = own;
        } else {
            // Made on the GUI thread, in a paint, so that Qt's commit of the window that
            // follows puts the new surface on the screen.
            if (onStepThread() || !m_shm.compositor || !m_shm.subcompositor)
                return nullptr;
            m_wl = wl_compositor_create_surface(m_shm.compositor);
            // The clicks go to the window beneath.
            wl_region* none = wl_compositor_create_region(m_shm.compositor);
            wl_surface_set_input_region(m_wl, none);
            wl_region_destroy(none);
            m_sub = wl_subcompositor_get_subsurface(m_shm.subcompositor, m_wl, own);
            const QPoint at = m_surface->mapTo(top, QPoint(0, 0));
            wl_subsurface_set_position(m_sub, at.x(), at.y());
            wl_subsurface_set_desync(m_sub);
        }
        redrawAll();
        return m_wl;
    }

    // The surface is going or gone, and its buffers with it.
    void dropSurface() {
        for (Buffer& b : m_buffers)
            destroy(b);
        m_last = nullptr;
        if (m_sub) {
            wl_subsurface_destroy(m_sub);
            wl_surface_destroy(m_wl);
            m_sub = nullptr;
        }
        m_wl = nullptr;
        m_whole = true;
        if (m_shm.display)
            wl_display_flush(m_shm.display);
    }

    // Qt paints the window after all.
    void giveUp() {
        dropSurface();
        m_onScreen = false;
        if (!m_child)
            m_surface->setAttribute(Qt::WA_PaintOnScreen, false);
        m_surface->update();
    }

    void destroy(Buffer& b) {
        if (b.buffer)
            wl_buffer_destroy(b.buffer);
        if (b.data)
            munmap(b.data, b.bytes);
        b = Buffer{};
    }

    bool create(Buffer& b, QSize size) {
        const int stride = size.width() * 4;
        b.bytes = std::size_t(stride) * std::size_t(size.height());
        const int fd = memfd_create("pavonel-sprites", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        if (ftruncate(fd, off_t(b.bytes)) != 0) {
            close(fd);
            return false;
        }
        void* data = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            return false;
        }
        b.data = data;
        wl_shm_pool* pool = wl_shm_create_pool(m_shm.shm, fd, int32_t(b.bytes));
        b.buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride,
                                             WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the memory; the pool and the descriptor are not needed again.
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(b.buffer, &bufferListener, &b);
        b.image = QImage(static_cast<uchar*>(data), size.width(), size.height(), stride,
                         QImage::Format_RGB32);
        b.whole = true;
        return true;
    }

    // The buffer to draw the next picture in: the one the compositor was given last, at size,
    // whether or not it gave it back; else one it does not hold, made if need be.
    Buffer* nextBuffer(QSize size) {
        if (m_last && m_last->image.size() == size)
            return m_last;
        Buffer* spare = nullptr;
        for (Buffer& b : m_buffers) {
            if (b.buffer && !b.busy && b.image.size() != size)
                destroy(b); // from before a resize
            if (b.buffer && !b.busy)
                return &b;
            if (!b.buffer && !spare)
                spare = &b;
        }
        if (!spare)
            return nullptr;
        if (!create(*spare, size)) {
            destroy(*spare);
            giveUp();
            return nullptr;
        }
        return spare;
    }

    // Sprite k's ink drawn over the background once, as paint() draws it: a step copies its rows
    // instead of blending the picture again. Null where paint() draws it otherwise.
    const QImage& composed(int k) {
        QImage& c = m_composed[k];
        const Sprite& s = m_sprites[k];
        if (c.isNull() && !s.ink.isEmpty() && s.picture.devicePixelRatio() == 1) {
            c = QImage(s.ink.size(), QImage::Format_RGB32);
            c.fill(m_background);
            QPainter p(&c);
            p.drawPixmap(QPoint(0, 0), s.picture, s.ink);
        }
        return c;
    }

    // Draws region into image as paint() does, without a painter where it can: each rectangle
    // the background, then the sprites' composed pixels copied over it, where no two sprites
    // meet within it; elsewhere paint() draws.
    void draw(QImage& image, const QRegion& region, const Inks& inks) {
        QRegion painted;
        const auto bg = QRgb(0xFF000000u | m_background.rgb());
        uchar* const bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        const auto line = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
        for (const QRect& r : region) {
            std::array<int, kMaxSprites> in;
            int n = 0;
            bool alone = true;
            for (int k = 0; k < m_count && alone; ++k) {
                const QRect& ink = inks[k];
                if (ink.isEmpty() || !meet(ink, r))
                    continue;
                for (int j = 0; j < n && alone; ++j)
                    alone = !meet(inks[in[j]], ink);
                alone = alone && !composed(k).isNull();
                in[n++] = k;
            }
            if (!alone) {
                painted += r;
                continue;
            }
            // Row by row from the left: the background up to each sprite, the sprite's pixels,
            // the background after the last; each pixel written once.
            std::sort(in.begin(), in.begin() + n,
                      [&](int a, int b) { return inks[a].left() < inks[b].left(); });
            for (int y = r.top(); y <= r.bottom(); ++y) {
                QRgb* const to = line(y);
                int x = r.left();
                for (int j = 0; j < n; ++j) {
                    const QRect& ink = inks[in[j]];
                    if (y < ink.top() || y > ink.bottom())
                        continue;
                    const int left = std::max(ink.left(), r.left());
                    const int right = std::min(ink.right(), r.right());
                    std::fill(to + x, to + left, bg);
                    std::memcpy(to + left,
                                reinterpret_cast<const QRgb*>(
                                    m_composed[in[j]].constScanLine(y - ink.top())) +
                                    (left - ink.left()),
                                std::size_t(right - left + 1) * 4);
                    x = right + 1;
                }
                std::fill(to + x, to + r.right() + 1, bg);
            }
        }
        if (!painted.isEmpty()) {
            QPainter p(&image);
            paint(p, painted);
        }
    }

    // Shows what changed since the last buffer shown, in a buffer brought up to date. False
    // when there is no surface to show it on.
    bool present() {
        // A band over a dimmed window is dimmed with it, by Qt.
        if (m_child && platform::wayland::dimmed(m_surface->window())) {
            if (m_wl)
                dropSurface();
            return false;
        }
        wl_surface* s = surface();
        const QSize size = shownSize();
        if (!s)
            return false;
        if (size.isEmpty())
            return true;
        const QRect all(QPoint(0, 0), size);
        const Inks now = inksNow();
        QRegion damage = m_extra;
        const bool whole = m_whole || !changed(m_shown, now, damage);
        if (!whole && damage.isEmpty())
            return true;
        // A compositor that has not read the last steps yet gets no more until it has: the
        // connection's buffer is small, and a request that finds it full ends the program.
        if (m_backlog) {
            if (wl_display_flush(m_shm.display) < 0 && errno == EAGAIN)
                return true;
            m_backlog = false;
        }
        Buffer* b = nextBuffer(size);
        if (!b)
            return true;
        QRegion redraw = b->extra;
        if (b->whole || !changed(b->drawn, now, redraw))
            redraw = all;
        draw(b->image, redraw & all, now);
        b->drawn = now;
        b->extra = QRegion();
        b->whole = false;
        b->busy = true;
        m_last = b;
        dropSpares();
        wl_surface_attach(s, b->buffer, 0, 0);
        const bool byBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s)) >=
                              WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
        std::array<QRect, 64> boxes;
        const int n = whole ? (boxes[0] = all, 1) : coarseDamage(damage, all, boxes);
        for (int k = 0; k < n; ++k) {
            const QRect& r = boxes[k];
            if (byBuffer)
                wl_surface_damage_buffer(s, r.x(), r.y(), r.width(), r.height());
            else
                wl_surface_damage(s, r.x(), r.y(), r.width(), r.height());
        }
        wl_surface_commit(s);
        m_backlog = wl_display_flush(m_shm.display) < 0 && errno == EAGAIN;
        m_shown = now;
        m_extra = QRegion();
        m_whole = false;
        for (int k = 0; k < m_count; ++k)
            m_sprites[k].drawn = now[k];
        return true;
    }

    Shm& m_shm;
    const bool m_child; // a band within a window, shown on a sub-surface of the window's
    bool m_onScreen = true;
    QPointer<QWindow> m_window;
    QPointer<QWindow> m_watched;        // whose exposure events set m_exposed
    std::atomic<bool> m_exposed{false}; // read on the step thread
    wl_surface* m_wl = nullptr;
    wl_subsurface* m_sub = nullptr; // a band's
    std::array<Buffer, kBuffers> m_buffers;
    Buffer* m_last = nullptr; // the one the compositor was given last
    bool m_backlog = false;   // requests the compositor has not taken yet
    // What the last buffer shown shows: the sprites' ink, unless whole; plus parts to draw again.
    Inks m_shown{};
    bool m_whole = true;
    QRegion m_extra;
    DirtyBands m_bands;
    std::array<QImage, kMaxSprites> m_composed; // see composed()
};

} // namespace

std::unique_ptr<SpriteLayer> createSpriteLayer(QWidget* surface, const QColor& background) {
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || surface->testAttribute(Qt::WA_TranslucentBackground))
        return nullptr;
    Shm& s = shm();
    if (!s.shm || (!surface->isWindow() && (!s.compositor || !s.subcompositor)))
        return nullptr;
    return std::make_unique<WaylandSpriteLayer>(surface, background, s);
}

} // namespace platform::window::wayland
