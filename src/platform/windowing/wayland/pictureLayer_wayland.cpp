#include "platform/windowing/wayland/pictureLayer_wayland.h"

#include "platform/drawing/pictureShrink.h"
#include "platform/windowing/wayland/layershell.h"
#include "platform/windowing/wayland/shm.h"
#include "platform/windowing/wayland/waylandwindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>

namespace platform::window::wayland {
namespace {

using platform::wayland::Shm;

// A buffer the compositor keeps; its memory is mapped only while it is drawn.
struct Buffer {
    wl_buffer* buffer = nullptr;
    QSize size;
};

class WaylandPictureLayer : public PictureLayer, public QObject {
public:
    WaylandPictureLayer(QWidget* image, Shm& s) : PictureLayer(image), m_shm(s) {
        image->installEventFilter(this);
        image->window()->installEventFilter(this);
    }

    ~WaylandPictureLayer() override {
        if (qGuiApp)
            dropBuffer();
    }

    bool adoptHeld(const std::shared_ptr<picture::Source>& source, QSize size) override {
        if (!PictureLayer::adoptHeld(source, size))
            return false;
        redrawSoon(true);
        return true;
    }

    void setHeld(const std::shared_ptr<picture::Source>& source, const QImage& picture) override {
        PictureLayer::setHeld(source, picture);
        redrawSoon(true);
    }

    void showAt(QSize size) override {
        if (!native())
            return PictureLayer::showAt(size);
        // Scaled when it is drawn, straight into the window's buffer.
        m_shown = {};
        m_shownSize = size;
        redrawSoon(true);
    }

    void clear() override {
        PictureLayer::clear();
        redrawSoon(true);
    }

    void setDrawsWindow(bool alone) override {
        m_drawsWindow = alone;
        settle();
    }

    void paint(const QRegion& region) override {
        if (native())
            return;
        if (m_shown.isNull() && hasHeld() && !m_shownSize.isEmpty())
            m_shown = picture::scaled(m_held, m_shownSize);
        PictureLayer::paint(region);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* top = m_image->window();
        const QEvent::Type type = event->type();
        if (watched == top) {
            // Shown anew, the window has a new wl_surface, which takes no buffer before the
            // compositor's first configure (which Qt tells by an exposure).
            if (type == QEvent::Show || type == QEvent::Hide)
                m_exposed = false;
            // A dimmer shown or hidden repaints the window.
            if (type == QEvent::UpdateRequest || type == QEvent::Paint || type == QEvent::Show)
                settle();
            if (type == QEvent::Resize)
                redrawSoon(true);
            if (type == QEvent::Hide)
                dropBuffer();
        } else if (watched == m_image &&
                   (type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide)) {
            redrawSoon(true);
        } else if (watched == m_handle && type == QEvent::Expose) {
            m_exposed = m_handle->isExposed();
            redrawSoon(false);
        }
        return false;
    }

private:
    // The buffer is drawn in the window's own pixels: on a scaled output Qt paints instead.
    bool usable() const {
        QWidget* top = m_image->window();
        return m_drawsWindow && !platform::wayland::dimmed(top) && top->devicePixelRatioF() == 1;
    }
    bool native() const {
        return usable() && m_image->window()->testAttribute(Qt::WA_PaintOnScreen);
    }

    // Puts the window's painting where the mode wants it.
    void settle() {
        QWidget* top = m_image->window();
        const bool own = usable();
        if (top->testAttribute(Qt::WA_PaintOnScreen) != own) {
            if (!own)
                dropBuffer(); // Qt paints the window, from a shown copy made at its paint
            top->setAttribute(Qt::WA_PaintOnScreen, own);
            top->update();
            m_drawn = false;
            // The compositor's buffer will hold the shown picture, drawn from the held one.
            if (own)
                m_shown = {};
        }
        if (own)
            redrawSoon(false);
    }

    // Draws the window soon, once for all that asked: the picture again if asked for, and the
    // widgets' paint events in any case.
    void redrawSoon(bool picture) {
        if (picture)
            m_drawn = false;
        if (m_redrawDue || !native())
            return;
        m_redrawDue = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_redrawDue = false;
                redraw();
            },
            Qt::QueuedConnection);
    }

    // The window's wl_surface, once the compositor lets it show content.
    wl_surface* windowSurface() {
        QWidget* top = m_image->window();
        QWindow* window = top->windowHandle();
        if (!top->isVisible() || !window)
            return nullptr;
        if (window != m_handle) {
            if (m_handle)
                m_handle->removeEventFilter(this);
            m_handle = window;
            m_exposed = window->isExposed();
            window->installEventFilter(this);
            // Before Qt drops the wl_surface on hiding.
            QObject::connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
                if (!visible)
                    dropBuffer();
            });
        }
        if (!window->isExposed() || !m_exposed)
            return nullptr;
        if (const auto* layer = platform::wayland::LayerWindow::of(top);
            layer && !layer->isConfigured())
            return nullptr;
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
    }

    void redraw() {
        if (!native())
            return;
        wl_surface* s = windowSurface();
        if (!s)
            return;
        QWidget* top = m_image->window();
        // The widgets first: a band's surface, made in its paint, is shown with the commit
        // below. The image's own paint draws nothing here.
        for (QObject* o : top->children())
            if (auto* child = qobject_cast<QWidget*>(o);
                child && !child->isWindow() && child->isVisible() && child != m_image) {
                QPaintEvent paint(child->rect());
                QCoreApplication::sendEvent(child, &paint);
            }
        Buffer last;
        if (!m_drawn || m_buffer.size != top->size()) {
            const Buffer next = draw(top->size());
            if (!next.buffer)
                return;
            last = std::exchange(m_buffer, next);
            wl_surface_attach(s, m_buffer.buffer, 0, 0);
            wl_surface_damage(s, 0, 0, m_buffer.size.width(), m_buffer.size.height());
            m_drawn = true;
        }
        wl_surface_commit(s);
        // The compositor keeps what it showed from the last one.
        if (last.buffer)
            wl_buffer_destroy(last.buffer);
        wl_display_flush(m_shm.display);
    }

    // A new buffer of size holding the window as Qt would paint it: the window's colour, the
    // picture at the image's place; none when there is no memory for it.
    Buffer draw(QSize size) {
        const int stride = size.width() * 4;
        const std::size_t bytes = std::size_t(stride) * std::size_t(size.height());
        const int fd = memfd_create("pavonel-picture", MFD_CLOEXEC);
        if (fd < 0)
            return {};
        void* data = MAP_FAILED;
        if (ftruncate(fd, off_t(bytes)) == 0)
            data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            return {};
        }
        QImage window(static_cast<uchar*>(data), size.width(), size.height(), stride,
                      QImage::Format_RGB32);
        const QColor colour = m_image->window()->palette().color(QPalette::Window);
        const QPoint at = m_image->mapTo(m_image->window(), QPoint(0, 0));
        const QSize shown = hasHeld() ? m_shownSize : QSize();
        // The held copy over the whole width, shrunk where it lies, as picture::scaled does it.
        const bool inPlace = !shown.isEmpty() && at == QPoint(0, 0) &&
                             m_held.format() == QImage::Format_RGB32 &&
                             m_held.width() == size.width() && shown.width() == size.width() &&
                             m_held.height() <= size.height() &&
                             shown.height() <= m_held.height() && m_held.bytesPerLine() == stride;
        if (inPlace) {
            std::memcpy(data, m_held.constBits(), std::size_t(m_held.sizeInBytes()));
            if (shown != m_held.size())
                picture::shrinkInPlace(static_cast<quint32*>(data), m_held.size(), shown);
            QPainter p(&window);
            p.fillRect(QRect(0, shown.height(), size.width(), size.height() - shown.height()),
                       colour);
        } else {
            QPainter p(&window);
            p.fillRect(window.rect(), colour);
            if (!shown.isEmpty())
                p.drawImage(at, picture::scaled(m_held, shown));
        }
        munmap(data, bytes);
        wl_shm_pool* pool = wl_shm_create_pool(m_shm.shm, fd, int32_t(bytes));
        wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride,
                                                      WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        return {buffer, size};
    }

    void dropBuffer() {
        if (m_buffer.buffer)
            wl_buffer_destroy(m_buffer.buffer);
        m_buffer = {};
        m_drawn = false;
    }

    Shm& m_shm;
    QPointer<QWindow> m_handle;
    Buffer m_buffer;
    bool m_drawn = false; // the buffer shows the picture as it stands
    bool m_redrawDue = false;
    bool m_exposed = false; // since the window was last shown
};

} // namespace

std::unique_ptr<PictureLayer> createPictureLayer(QWidget* image) {
    Shm& s = platform::wayland::shm();
    if (!s.shm || Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return nullptr;
    return std::make_unique<WaylandPictureLayer>(image, s);
}

} // namespace platform::window::wayland
