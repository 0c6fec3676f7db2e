#include "platform/windowing/x11/pictureLayer_x11.h"

#include "platform/drawing/picture.h"
#include "platform/drawing/pictureShrink.h"
#include "platform/windowing/x11/x11pixels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <vector>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace platform::window::x11 {
namespace {

// How much of a picture goes to the server at a time through shared memory.
constexpr std::size_t kStripBytes = 256 << 10;

// A pixmap in the X server, freed with its last owner.
struct Pixmap {
    Pixmap(xcb_connection_t* connection, QSize pixmapSize)
        : c(connection), id(xcb_generate_id(connection)), size(pixmapSize) {}
    Pixmap(xcb_connection_t* connection, xcb_pixmap_t made, QSize pixmapSize)
        : c(connection), id(made), size(pixmapSize) {}
    xcb_connection_t* c;
    xcb_pixmap_t id;
    QSize size;
    ~Pixmap() {
        if (qGuiApp)
            xcb_free_pixmap(c, id);
    }
};

// A picture's segment given to the server while the picture is still being decoded, with the
// pixmap it will go to, both touched by the server meanwhile: its first read of a segment and
// its first write to a new pixmap of a screen's size cost it tens of milliseconds (a page at a
// time), which would otherwise come after the decode, before the picture shows. Made on a
// connection of its own and in strips, one at a time, so that the covers' own requests are never
// held up behind them.
struct Warm {
    xcb_shm_seg_t seg = 0;
    xcb_pixmap_t pixmap = 0;
    QSize size;
    std::atomic<bool> ready{false};  // both exist in the server
    std::atomic<bool> warmed{false}; // and the server has been through the whole of both
    bool taken = false;              // the pixmap is a layer's now
    std::atomic<bool> gone{false};   // the picture went, or went to the server without it
    std::mutex lock;
    std::condition_variable changed;
};

// The strips of the warming, a fraction of a millisecond of the server's time each.
constexpr std::size_t kWarmStripBytes = 256 << 10;

// The warming waits until a cover has been drawn: the server's time goes to covering first.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};
Gate& warmGate() {
    static Gate gate;
    return gate;
}
void openWarming() {
    Gate& gate = warmGate();
    const std::lock_guard lock(gate.lock);
    if (!gate.open) {
        gate.open = true;
        gate.opened.notify_all();
    }
}

// The warming's own connection, kept for the program's life: its pixmaps live as long as it.
xcb_connection_t* warmConnection() {
    static xcb_connection_t* const c = [] {
        xcb_connection_t* own = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(own)) {
            xcb_disconnect(own);
            return static_cast<xcb_connection_t*>(nullptr);
        }
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(own, &xcb_shm_id);
        return shm && shm->present ? own : nullptr;
    }();
    return c;
}

// The pixmap is not wanted: the warming stops and gives back what it made.
void giveUp(Warm& warm) {
    {
        const std::lock_guard lock(warm.lock);
        warm.gone = true;
        warm.changed.notify_all();
    }
    Gate& gate = warmGate();
    { const std::lock_guard lock(gate.lock); }
    gate.opened.notify_all();
}

void warmUp(std::shared_ptr<Warm> warm, int segment) {
    {
        Gate& gate = warmGate();
        std::unique_lock lock(gate.lock);
        gate.opened.wait(lock, [&gate, &warm] { return gate.open || warm->gone; });
    }
    {
        const std::lock_guard lock(warm->lock);
        if (warm->gone)
            return;
    }
    xcb_connection_t* c = warmConnection();
    if (!c)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QSize size = warm->size;
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, uint16_t(size.width()),
                      uint16_t(size.height()));
    const uint32_t values[] = {0};
    xcb_create_gc(c, gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, values);
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_shm_attach_checked(c, seg, std::uint32_t(segment), 1))) {
        std::free(error);
        xcb_free_gc(c, gc);
        xcb_free_pixmap(c, pixmap);
        xcb_flush(c);
        return;
    }
    warm->seg = seg;
    warm->pixmap = pixmap;
    warm->ready = true;
    const std::size_t line = std::size_t(size.width()) * 4;
    const int rows = std::max<int>(1, int(kWarmStripBytes / line));
    for (int row = 0; row < size.height(); row += rows) {
        {
            const std::lock_guard lock(warm->lock);
            if (warm->taken || warm->gone)
                break;
        }
        // What the segment holds so far: the layer's own copy of the whole overwrites it.
        xcb_shm_put_image(c, pixmap, gc, uint16_t(size.width()), uint16_t(size.height()), 0,
                          uint16_t(row), uint16_t(size.width()),
                          uint16_t(std::min(rows, size.height() - row)), 0, int16_t(row),
                          screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, std::uint32_t(0));
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_free_gc(c, gc);
    xcb_flush(c);
    std::unique_lock lock(warm->lock);
    warm->warmed = !warm->taken && !warm->gone;
    warm->changed.wait(lock, [&warm] { return warm->taken || warm->gone; });
    if (!warm->taken) {
        xcb_shm_detach(c, seg);
        xcb_free_pixmap(c, pixmap);
        xcb_flush(c);
    }
}

// Pictures decoded into shared memory segments of their own, so that they go to the server
// without a copy: their first pixel's address and the segment.
struct Shared {
    const void* bits;
    int segment;
    std::shared_ptr<Warm> warm;
};
std::mutex& sharedLock() {
    static std::mutex lock;
    return lock;
}
std::vector<Shared>& sharedPictures() {
    static std::vector<Shared> shared;
    return shared;
}

QImage sharedPicture(QSize size) {
    if (size.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return QImage(size, QImage::Format_RGB32);
    const int id = shmget(IPC_PRIVATE, std::size_t(size.width()) * std::size_t(size.height()) * 4,
                          IPC_CREAT | 0600);
    if (id < 0)
        return QImage(size, QImage::Format_RGB32);
    void* memory = shmat(id, nullptr, 0);
    auto warm = std::make_shared<Warm>();
    warm->size = size;
    // Readied in the server while the picture decodes.
    if (memory != reinterpret_cast<void*>(-1))
        std::thread(warmUp, warm, id).detach();
    // Gone once the program and the server let it go, whatever happens: Linux lets a segment
    // marked so be attached still, as the server does when the picture is first drawn.
    shmctl(id, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1))
        return QImage(size, QImage::Format_RGB32);
    {
        const std::lock_guard lock(sharedLock());
        sharedPictures().push_back({memory, id, warm});
    }
    return QImage(
        static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4,
        QImage::Format_RGB32,
        [](void* pixels) {
            std::shared_ptr<Warm> warm;
            {
                const std::lock_guard lock(sharedLock());
                std::erase_if(sharedPictures(), [pixels, &warm](const Shared& s) {
                    if (s.bits == pixels)
                        warm = s.warm;
                    return s.bits == pixels;
                });
            }
            if (warm)
                giveUp(*warm);
            shmdt(pixels);
        },
        memory);
}

// The segment that holds picture, or -1.
int sharedSegment(const QImage& picture) {
    const std::lock_guard lock(sharedLock());
    for (const Shared& s : sharedPictures())
        if (s.bits == picture.constBits())
            return s.segment;
    return -1;
}

// The warming of the segment that holds picture, if any.
std::shared_ptr<Warm> warmOf(const QImage& picture) {
    const std::lock_guard lock(sharedLock());
    for (const Shared& s : sharedPictures())
        if (s.bits == picture.constBits())
            return s.warm;
    return nullptr;
}

// Set before anything is decoded.
[[maybe_unused]] const bool g_offered = (picture::setAllocator(sharedPicture), true);

// The held copies in the server: one per source and size for every layer, while one uses it.
struct Kept {
    std::weak_ptr<picture::Source> source;
    QSize size;
    std::weak_ptr<Pixmap> pixmap;
};

std::vector<Kept>& keptCopies() {
    static std::vector<Kept> kept;
    return kept;
}

std::shared_ptr<Pixmap> findKept(const picture::Source& source, QSize size) {
    auto& kept = keptCopies();
    std::erase_if(kept, [](const Kept& k) { return k.pixmap.expired() || k.source.expired(); });
    for (const Kept& k : kept)
        if (k.size == size && k.source.lock().get() == &source)
            return k.pixmap.lock();
    return nullptr;
}

class X11PictureLayer : public PictureLayer, public QObject {
public:
    X11PictureLayer(QWidget* image, xcb_connection_t* c) : PictureLayer(image), m_c(c) {
        image->window()->installEventFilter(this);
        const xcb_setup_t* setup = xcb_get_setup(c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        m_fits = screen && takesImageBytes(setup, screen->root_visual, screen->root_depth) &&
                 image->devicePixelRatioF() == 1 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
        if (!m_fits)
            return;
        m_root = screen->root;
        m_depth = screen->root_depth;
        m_maxRequestBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4;
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
        m_shm = shm && shm->present;
        m_gc = xcb_generate_id(c);
        // No exposure events for copies: nothing waits for them.
        const uint32_t values[] = {0};
        xcb_create_gc(c, m_gc, m_root, XCB_GC_GRAPHICS_EXPOSURES, values);
    }

    ~X11PictureLayer() override {
        m_heldPix.reset();
        m_shownPix.reset();
        if (qGuiApp && m_gc) {
            xcb_free_gc(m_c, m_gc);
            xcb_flush(m_c);
        }
    }

    bool adoptHeld(const std::shared_ptr<picture::Source>& source, QSize size) override {
        if (!m_fits)
            return PictureLayer::adoptHeld(source, size);
        auto kept = findKept(*source, size);
        if (!kept)
            return PictureLayer::adoptHeld(source, size);
        m_held = {};
        m_heldPix = std::move(kept);
        m_heldSize = size;
        m_source = source;
        m_opaque = true;
        settle();
        return true;
    }

    void setHeld(const std::shared_ptr<picture::Source>& source, const QImage& picture) override {
        if (!m_fits) {
            // Qt draws this one: the server's readied pixmap would be held for nothing.
            if (const auto warm = warmOf(picture))
                giveUp(*warm);
            return PictureLayer::setHeld(source, picture);
        }
        if (auto kept = findKept(*source, picture.size())) {
            m_held = {};
            m_heldPix = std::move(kept);
            m_heldSize = picture.size();
            m_source = source;
            m_opaque = true;
        } else {
            m_heldPix.reset();
            m_held = picture;
            m_heldSize = m_held.size();
            m_source = source;
            m_opaque = m_held.format() == QImage::Format_RGB32;
        }
        settle();
    }

    void showAt(QSize size) override {
        // Scaled in the program, the held copy would be there twice: it goes to the server
        // first, and is scaled from there in its own buffer.
        if (native() && !m_held.isNull() && size != m_heldSize && !size.isEmpty())
            toServer();
        if (!m_heldPix)
            return PictureLayer::showAt(size);
        m_shown = {};
        m_shownPix.reset();
        m_shownSize = {};
        if (size.isEmpty())
            return;
        if (size == m_heldSize) {
            m_shownPix = m_heldPix;
        } else {
            // Scaled as picture::scaled() scales the program's own copy: the same pixels.
            QImage back = readBack(*m_heldPix);
            if (back.isNull())
                return;
            if (size.width() <= back.width() && size.height() <= back.height()) {
                picture::shrinkInPlace(reinterpret_cast<quint32*>(back.bits()), back.size(), size);
                m_shownPix = upload(back.constBits(), size, size.width() * 4);
            } else {
                const QImage scaled = picture::scaled(back, size);
                back = {};
                m_shownPix = upload(scaled.constBits(), size, int(scaled.bytesPerLine()));
            }
        }
        m_shownSize = size;
    }

    void dropShown() override {
        m_shownPix.reset();
        PictureLayer::dropShown();
    }

    void clear() override {
        m_heldPix.reset();
        m_shownPix.reset();
        m_source.reset();
        PictureLayer::clear();
    }

    void setDrawsWindow(bool alone) override {
        m_drawsWindow = alone;
        settle();
    }

    void paint(const QRegion& region) override {
        // Once this is drawn, a picture still decoding may take the server's time.
        struct Drawn {
            ~Drawn() { openWarming(); }
        } drawn;
        if (!native())
            return PictureLayer::paint(region);
        QWidget* top = m_image->window();
        const auto window = xcb_window_t(top->internalWinId());
        if (!window)
            return;
        if (window != m_window) {
            m_window = window;
            if (!depthFits(window)) {
                // A window of another depth than its screen's: Qt paints it after all.
                m_fits = false;
                settle();
                m_image->update();
                return;
            }
        }
        toServer();
        const QPoint origin = m_image->mapTo(top, QPoint(0, 0));
        const QRect picture = m_shownPix ? QRect(QPoint(0, 0), m_shownSize) : QRect();
        fillFromPicture(window, origin.isNull() && picture.size() == top->size());
        std::vector<xcb_rectangle_t> fills;
        for (const QRect& r : region) {
            const QRect part = r & m_image->rect();
            const QRect copied = part & picture;
            if (!copied.isEmpty())
                xcb_copy_area(m_c, m_shownPix->id, window, m_gc, int16_t(copied.x()),
                              int16_t(copied.y()), int16_t(copied.x() + origin.x()),
                              int16_t(copied.y() + origin.y()), uint16_t(copied.width()),
                              uint16_t(copied.height()));
            for (const QRect& f : QRegion(part) - QRegion(copied)) {
                const QRect w = f.translated(origin);
                fills.push_back(
                    {int16_t(w.x()), int16_t(w.y()), uint16_t(w.width()), uint16_t(w.height())});
            }
        }
        if (!fills.empty()) {
            // Where there is no picture the window's own colour shows, as Qt paints it.
            const uint32_t colour[] = {top->palette().color(QPalette::Window).rgb() |
                                       (m_depth == 32 ? 0xFF000000u : 0u)};
            xcb_change_gc(m_c, m_gc, XCB_GC_FOREGROUND, colour);
            xcb_poly_fill_rectangle(m_c, window, m_gc, uint32_t(fills.size()), fills.data());
        }
        xcb_flush(m_c);
    }

protected:
    // Qt draws a window on the screen without its children, and a child's own repaints are
    // dropped, or lost when it is hidden meanwhile; the window's paint event does not reach
    // where an opaque child lies. So the children are drawn from here: where the window paints,
    // and each wholly, soon, when it asks to be repainted, is shown, moved or resized, or is
    // opaque and the window was exposed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* top = m_image->window();
        const QEvent::Type type = event->type();
        if (watched == top && (type == QEvent::WinIdChange || type == QEvent::Show))
            paintChildren(QRegion(), false); // the window's handle is watched from here on
        if (!native())
            return false;
        if (watched == top->windowHandle() && type == QEvent::Expose) {
            for (QObject* o : top->children())
                if (auto* child = qobject_cast<QWidget*>(o);
                    child && !child->isWindow() && child->isVisible() && opaque(child))
                    repaintSoon(child);
        } else if (watched == top && type == QEvent::Paint) {
            paintChildren(static_cast<QPaintEvent*>(event)->region(), false);
        } else if (watched != top && (type == QEvent::UpdateRequest || type == QEvent::Show ||
                                      type == QEvent::Move || type == QEvent::Resize)) {
            // The window's handle is watched too, and is no widget.
            auto* child = qobject_cast<QWidget*>(watched);
            // A label drawn by another layer draws nothing, wherever it goes.
            if (child && child->parentWidget() == top &&
                !child->testAttribute(Qt::WA_DontShowOnScreen))
                repaintSoon(child);
        }
        return false;
    }

private:
    static bool opaque(const QWidget* w) {
        return w->testAttribute(Qt::WA_OpaquePaintEvent) || w->autoFillBackground() ||
               w->testAttribute(Qt::WA_StyledBackground);
    }

    // Sends the window's children of that kind their part of region (window pixels).
    void paintChildren(const QRegion& region, bool opaqueOnes) {
        QWidget* top = m_image->window();
        if (top->windowHandle() != m_handle) {
            if (m_handle)
                m_handle->removeEventFilter(this);
            m_handle = top->windowHandle();
            if (m_handle)
                m_handle->installEventFilter(this);
        }
        for (QObject* o : top->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (!child || child->isWindow() || !child->isVisible())
                continue;
            child->installEventFilter(this);
            const QRegion part = region & child->geometry();
            if (part.isEmpty() || opaque(child) != opaqueOnes)
                continue;
            QPaintEvent paint(part.translated(-child->pos()));
            QCoreApplication::sendEvent(child, &paint);
        }
    }

    void repaintSoon(QWidget* child) {
        if (std::find(m_dirty.begin(), m_dirty.end(), child) == m_dirty.end())
            m_dirty.push_back(child);
        if (m_dirty.size() > 1)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const auto dirty = std::move(m_dirty);
                m_dirty.clear();
                for (const QPointer<QWidget>& child : dirty)
                    if (child && child->isVisible() && native()) {
                        QPaintEvent paint(child->rect());
                        QCoreApplication::sendEvent(child, &paint);
                    }
            },
            Qt::QueuedConnection);
    }

    // Whether the window is drawn from the server's copies now.
    bool native() const { return m_fits && m_drawsWindow && (m_opaque || !hasHeld()); }

    // The server fills what of the window comes into view (raised above a window that lay over
    // it, or mapped) from the picture itself, in the same request, rather than leaving the
    // other window's pixels there until the program has heard of it and drawn: only where the
    // picture is the whole window, which a background tiles from its corner.
    void fillFromPicture(xcb_window_t window, bool whole) {
        const xcb_pixmap_t wanted =
            whole && m_shownPix ? m_shownPix->id : xcb_pixmap_t(XCB_BACK_PIXMAP_NONE);
        if (window == m_backgroundOf && wanted == m_background)
            return;
        xcb_change_window_attributes(m_c, window, XCB_CW_BACK_PIXMAP, &wanted);
        m_backgroundOf = window;
        m_background = wanted;
    }

    // Puts the copies where the mode wants them, and the window's painting with them.
    void settle() {
        const bool server = native();
        if (!server && m_background != XCB_BACK_PIXMAP_NONE) {
            // Qt draws the window from here on, and the pixmap may go.
            if (const auto window = xcb_window_t(m_image->window()->internalWinId());
                window == m_backgroundOf)
                fillFromPicture(window, false);
            m_background = XCB_BACK_PIXMAP_NONE;
        }
        if (!server) {
            if (m_heldPix) {
                m_held = readBack(*m_heldPix);
                if (m_shownPix == m_heldPix)
                    m_shown = m_held;
                m_heldPix.reset();
            }
            if (m_shownPix) {
                m_shown = readBack(*m_shownPix);
                m_shownPix.reset();
            }
        }
        QWidget* top = m_image->window();
        if (top->testAttribute(Qt::WA_PaintOnScreen) != server) {
            top->setAttribute(Qt::WA_PaintOnScreen, server);
            top->update();
            if (server) {
                // Watched from here on; what is on the screen now is drawn afresh.
                paintChildren(QRegion(), false);
                if (top->isVisible())
                    paintChildren(top->rect(), true);
            }
        }
    }

    // The program's copies go to the server, when the window is first drawn from them: not
    // before it is mapped, which would make it come later.
    void toServer() {
        if (!m_held.isNull()) {
            const bool same = !m_shown.isNull() && m_shown.cacheKey() == m_held.cacheKey();
            m_heldPix = keep(m_held);
            m_held = {};
            // The source's own copy goes too: the server's serves every window now.
            if (m_source)
                m_source->release(m_heldSize);
            if (same) {
                m_shownPix = m_heldPix;
                m_shown = {};
            }
        }
        if (!m_shown.isNull()) {
            m_shownPix = upload(m_shown.constBits(), m_shown.size(), int(m_shown.bytesPerLine()));
            m_shown = {};
        }
    }

    // The held copy in the server, shared with every other layer holding the same.
    std::shared_ptr<Pixmap> keep(const QImage& held) {
        if (m_source)
            if (auto kept = findKept(*m_source, held.size()))
                return kept;
        auto pix = fromSegment(held);
        if (!pix)
            pix = upload(held.constBits(), held.size(), int(held.bytesPerLine()));
        if (m_source)
            keptCopies().push_back({m_source, held.size(), pix});
        return pix;
    }

    // A picture decoded into a segment of its own goes to the server whole in one request, not
    // copied through strips; nullptr where it was not decoded so or the server cannot attach
    // it. (Made the pixmap's own pixels instead, it would stay in the program's memory too, and
    // paint no sooner: the server then reads it in when it first draws from it.)
    std::shared_ptr<Pixmap> fromSegment(const QImage& held) {
        const int id = sharedSegment(held);
        if (id < 0 || !m_shm || held.bytesPerLine() != held.width() * 4)
            return nullptr;
        if (auto pix = fromWarm(held))
            return pix;
        const xcb_shm_seg_t seg = xcb_generate_id(m_c);
        if (xcb_generic_error_t* error =
                xcb_request_check(m_c, xcb_shm_attach_checked(m_c, seg, std::uint32_t(id), 1))) {
            std::free(error);
            return nullptr;
        }
        const QSize size = held.size();
        auto pix = std::make_shared<Pixmap>(m_c, size);
        xcb_create_pixmap(m_c, m_depth, pix->id, m_root, uint16_t(size.width()),
                          uint16_t(size.height()));
        xcb_shm_put_image(m_c, pix->id, m_gc, uint16_t(size.width()), uint16_t(size.height()), 0, 0,
                          uint16_t(size.width()), uint16_t(size.height()), 0, 0, m_depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, 0);
        // The server has read the segment once it answers a request sent after it; the
        // picture's memory goes once the program lets it go.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        xcb_shm_detach(m_c, seg);
        xcb_flush(m_c);
        return pix;
    }

    // The pixmap the server has made ready for held, given the picture's pixels now; nullptr
    // where there is none yet.
    std::shared_ptr<Pixmap> fromWarm(const QImage& held) {
        const std::shared_ptr<Warm> warm = warmOf(held);
        if (!warm)
            return nullptr;
        if (!warm->ready || warm->size != held.size()) {
            // Too late now: the picture goes to the server by the usual way.
            giveUp(*warm);
            return nullptr;
        }
        {
            const std::lock_guard lock(warm->lock);
            if (warm->gone || warm->taken)
                return nullptr;
            warm->taken = true;
            warm->changed.notify_all();
        }
        const QSize size = held.size();
        xcb_shm_put_image(m_c, warm->pixmap, m_gc, uint16_t(size.width()), uint16_t(size.height()),
                          0, 0, uint16_t(size.width()), uint16_t(size.height()), 0, 0, m_depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, warm->seg, 0);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        xcb_shm_detach(m_c, warm->seg);
        xcb_flush(m_c);
        return std::make_shared<Pixmap>(m_c, warm->pixmap, size);
    }

    std::shared_ptr<Pixmap> upload(const uchar* bits, QSize size, int bytesPerLine) {
        auto pix = std::make_shared<Pixmap>(m_c, size);
        xcb_create_pixmap(m_c, m_depth, pix->id, m_root, uint16_t(size.width()),
                          uint16_t(size.height()));
        if (!uploadShared(pix->id, bits, size, bytesPerLine))
            uploadWritten(pix->id, bits, size, bytesPerLine);
        xcb_flush(m_c);
        return pix;
    }

    // Through the connection: the server reads every byte from its socket.
    void uploadWritten(xcb_pixmap_t id, const uchar* bits, QSize size, int bytesPerLine) {
        const std::size_t line = std::size_t(size.width()) * 4;
        const int rowsPerRequest = std::max<int>(1, int((m_maxRequestBytes - 64) / line));
        for (int row = 0; row < size.height(); row += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, size.height() - row);
            if (std::size_t(bytesPerLine) == line) {
                xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, m_gc, uint16_t(size.width()),
                              uint16_t(rows), 0, int16_t(row), 0, m_depth,
                              uint32_t(line * std::size_t(rows)),
                              bits + std::size_t(row) * std::size_t(bytesPerLine));
            } else {
                for (int r = row; r < row + rows; ++r)
                    xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, m_gc, uint16_t(size.width()),
                                  1, 0, int16_t(r), 0, m_depth, uint32_t(line),
                                  bits + std::size_t(r) * std::size_t(bytesPerLine));
            }
        }
    }

    // Through shared memory, in strips through two small buffers in turn (the next strip is
    // copied while the server reads the last): about three times as fast as the socket, and
    // only the buffers' memory besides the picture. False where the server shares no memory.
    bool uploadShared(xcb_pixmap_t id, const uchar* bits, QSize size, int bytesPerLine) {
        if (!m_shm)
            return false;
        const std::size_t line = std::size_t(size.width()) * 4;
        const int rowsPerStrip = std::max<int>(1, int(kStripBytes / line));
        const std::size_t half = line * std::size_t(rowsPerStrip);
        const int shmid = shmget(IPC_PRIVATE, 2 * half, IPC_CREAT | 0600);
        if (shmid < 0)
            return false;
        void* memory = shmat(shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(shmid, IPC_RMID, nullptr);
            return false;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(m_c);
        xcb_generic_error_t* error =
            xcb_request_check(m_c, xcb_shm_attach_checked(m_c, seg, std::uint32_t(shmid), 1));
        // Attached or not, the segment goes once both sides let it go.
        shmctl(shmid, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(memory);
            m_shm = false;
            return false;
        }
        auto* strips = static_cast<uchar*>(memory);
        std::array<std::optional<xcb_get_input_focus_cookie_t>, 2> read;
        int turn = 0;
        for (int row = 0; row < size.height(); row += rowsPerStrip, turn ^= 1) {
            const int rows = std::min(rowsPerStrip, size.height() - row);
            // The server has read this buffer once it answers a request sent after it.
            if (read[turn])
                std::free(xcb_get_input_focus_reply(m_c, *read[turn], nullptr));
            uchar* strip = strips + std::size_t(turn) * half;
            for (int r = 0; r < rows; ++r)
                std::memcpy(strip + std::size_t(r) * line,
                            bits + std::size_t(row + r) * std::size_t(bytesPerLine), line);
            xcb_shm_put_image(m_c, id, m_gc, uint16_t(size.width()), uint16_t(rows), 0, 0,
                              uint16_t(size.width()), uint16_t(rows), 0, int16_t(row), m_depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, std::uint32_t(turn * half));
            read[turn] = xcb_get_input_focus(m_c);
            xcb_flush(m_c);
        }
        for (const auto& cookie : read)
            if (cookie)
                std::free(xcb_get_input_focus_reply(m_c, *cookie, nullptr));
        xcb_shm_detach(m_c, seg);
        shmdt(memory);
        return true;
    }

    // The pixmap's pixels, in a buffer the image owns.
    QImage readBack(const Pixmap& pix) {
        auto* reply = xcb_get_image_reply(m_c,
                                          xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pix.id, 0,
                                                        0, uint16_t(pix.size.width()),
                                                        uint16_t(pix.size.height()), ~0u),
                                          nullptr);
        const std::size_t bytes =
            std::size_t(pix.size.width()) * std::size_t(pix.size.height()) * 4;
        if (!reply || std::size_t(xcb_get_image_data_length(reply)) < bytes) {
            std::free(reply);
            return {};
        }
        auto* pixels = reinterpret_cast<quint32*>(xcb_get_image_data(reply));
        // A depth of 24 leaves the top byte to the server; the images hold it opaque.
        for (std::size_t i = 0; i < bytes / 4; ++i)
            pixels[i] |= 0xFF000000u;
        return QImage(
            reinterpret_cast<uchar*>(pixels), pix.size.width(), pix.size.height(),
            pix.size.width() * 4, QImage::Format_RGB32, [](void* r) { std::free(r); }, reply);
    }

    bool depthFits(xcb_window_t window) {
        auto* geometry = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr);
        const bool fits = geometry && geometry->depth == m_depth;
        std::free(geometry);
        return fits;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    // The window whose background is the shown picture's pixmap, and that pixmap.
    xcb_window_t m_backgroundOf = 0;
    xcb_pixmap_t m_background = XCB_BACK_PIXMAP_NONE;
    xcb_gcontext_t m_gc = 0;
    std::uint8_t m_depth = 24;
    std::size_t m_maxRequestBytes = 262144;
    bool m_fits = false;
    bool m_shm = false;
    bool m_opaque = true;
    std::shared_ptr<picture::Source> m_source;
    std::shared_ptr<Pixmap> m_heldPix;
    std::shared_ptr<Pixmap> m_shownPix;
    QPointer<QWindow> m_handle;
    std::vector<QPointer<QWidget>> m_dirty; // children to draw wholly soon
};

} // namespace

bool readiedAhead(const QImage& picture) {
    const std::shared_ptr<Warm> warm = warmOf(picture);
    return warm && warm->warmed;
}

std::unique_ptr<PictureLayer> createPictureLayer(QWidget* image) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    return std::make_unique<X11PictureLayer>(image, c);
}

} // namespace platform::window::x11
