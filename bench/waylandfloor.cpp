// The floor the covers are measured against on Wayland: the least a wl_shm client can do to move
// thirty small squares every 10 ms. One black surface over a whole output (an overlay layer
// surface where the compositor offers the layer shell, else a full-screen toplevel); each step
// wakes once, takes in what the compositor sent meanwhile without waiting, clears every square
// where the buffer last had it and fills it where it is now, and commits damage of a few boxes
// around what moved: wlroots takes more than 20 rectangles (with those of the frames before) as
// the box around them all. One buffer, given again at every step: a compositor that copies what
// changed gives it back at once, and one that draws from it (pixman renderers) keeps it and sends
// nothing, where two buffers taking turns would each be given back, a message a step. No frame
// events either: the clock paces the steps. Runs until it is killed.
//
//   waylandfloor
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

constexpr int kSquares = 30;
constexpr long kStepNs = 10'000'000;
constexpr int kBoxes = 16;

struct Box {
    int x0, y0, x1, y1; // x1, y1 past the end
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

Box join(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
long area(const Box& b) { return long(b.x1 - b.x0) * (b.y1 - b.y0); }

struct Square {
    int x, y, size, speed;
    Box box() const { return {x, y, x + size, y + size}; }
};

struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool drawnOnce = false;
    std::array<Box, kSquares> drawn{}; // where it has the squares
};

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    xdg_wm_base* wmBase = nullptr;
    int width = 0, height = 0;
    uint32_t configureSerial = 0;
    bool configured = false;
    bool closed = false;
};

void onGlobal(void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
    auto* c = static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        c->compositor =
            static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        c->shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        c->layerShell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        c->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemove};

void onLayerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t w, uint32_t h) {
    auto* c = static_cast<Client*>(data);
    c->configureSerial = serial;
    c->width = int(w);
    c->height = int(h);
    c->configured = true;
}
void onLayerClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<Client*>(data)->closed = true;
}
const zwlr_layer_surface_v1_listener layerListener{onLayerConfigure, onLayerClosed};

void onPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wmBaseListener{onPing};
void onXdgConfigure(void* data, xdg_surface*, uint32_t serial) {
    auto* c = static_cast<Client*>(data);
    c->configureSerial = serial;
    c->configured = true;
}
const xdg_surface_listener xdgSurfaceListener{onXdgConfigure};
void onToplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
    auto* c = static_cast<Client*>(data);
    if (w > 0 && h > 0) {
        c->width = w;
        c->height = h;
    }
}
void onToplevelClose(void* data, xdg_toplevel*) { static_cast<Client*>(data)->closed = true; }
const xdg_toplevel_listener toplevelListener{onToplevelConfigure, onToplevelClose, nullptr,
                                             nullptr};

bool makeBuffer(Client& c, Buffer& b) {
    const int stride = c.width * 4;
    const size_t bytes = size_t(stride) * size_t(c.height);
    const int fd = memfd_create("waylandfloor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0)
        return false;
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return false;
    wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, int32_t(bytes));
    b.buffer =
        wl_shm_pool_create_buffer(pool, 0, c.width, c.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    b.pixels = static_cast<uint32_t*>(data); // a new memfd reads as zeros: black
    return true;
}

void fill(Buffer& b, int width, int height, const Box& box, uint32_t colour) {
    const int x0 = std::max(box.x0, 0), x1 = std::min(box.x1, width);
    const int y0 = std::max(box.y0, 0), y1 = std::min(box.y1, height);
    for (int y = y0; y < y1; ++y)
        std::fill(b.pixels + size_t(y) * width + x0, b.pixels + size_t(y) * width + x1, colour);
}

// The boxes around what changed, sharing no rows, few enough: rows that meet are one box, then
// the two neighbours whose joining adds the least area are joined.
using Changed = std::array<Box, 2 * kSquares>;
int damageBoxes(Changed changed, Changed& out) {
    std::sort(changed.begin(), changed.end(),
              [](const Box& a, const Box& b) { return a.y0 < b.y0; });
    int n = 0;
    for (const Box& b : changed) {
        if (b.empty())
            continue;
        if (n > 0 && b.y0 < out[n - 1].y1)
            out[n - 1] = join(out[n - 1], b);
        else
            out[n++] = b;
    }
    while (n > kBoxes) {
        int best = 0;
        long bestCost = -1;
        for (int k = 0; k + 1 < n; ++k) {
            const long cost = area(join(out[k], out[k + 1])) - area(out[k]) - area(out[k + 1]);
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = k;
            }
        }
        out[best] = join(out[best], out[best + 1]);
        std::copy(out.begin() + best + 2, out.begin() + n, out.begin() + best + 1);
        --n;
    }
    return n;
}

// Handles what the compositor sent since the last step, without waiting for more.
bool takeEvents(wl_display* d) {
    while (wl_display_prepare_read(d) != 0)
        wl_display_dispatch_pending(d);
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    if (poll(&p, 1, 0) > 0)
        wl_display_read_events(d);
    else
        wl_display_cancel_read(d);
    return wl_display_dispatch_pending(d) >= 0;
}

void addNs(timespec& t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000) {
        t.tv_nsec -= 1'000'000'000;
        ++t.tv_sec;
    }
}

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "waylandfloor: cannot reach the compositor\n");
        return 2;
    }
    Client c;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &c);
    wl_display_roundtrip(display);
    if (!c.compositor || !c.shm || (!c.layerShell && !c.wmBase)) {
        std::fprintf(stderr, "waylandfloor: the compositor lacks wl_shm or a shell\n");
        return 2;
    }
    wl_surface* surface = wl_compositor_create_surface(c.compositor);
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdg = nullptr;
    if (c.layerShell) {
        layer = zwlr_layer_shell_v1_get_layer_surface(
            c.layerShell, surface, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "waylandfloor");
        zwlr_layer_surface_v1_set_anchor(
            layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
        zwlr_layer_surface_v1_add_listener(layer, &layerListener, &c);
    } else {
        xdg_wm_base_add_listener(c.wmBase, &wmBaseListener, nullptr);
        xdg = xdg_wm_base_get_xdg_surface(c.wmBase, surface);
        xdg_surface_add_listener(xdg, &xdgSurfaceListener, &c);
        xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
        xdg_toplevel_add_listener(toplevel, &toplevelListener, &c);
        xdg_toplevel_set_title(toplevel, "waylandfloor");
        xdg_toplevel_set_fullscreen(toplevel, nullptr);
    }
    wl_surface_commit(surface);
    while (!c.configured || c.width <= 0 || c.height <= 0)
        if (wl_display_dispatch(display) < 0 || c.closed)
            return 0;
    if (layer)
        zwlr_layer_surface_v1_ack_configure(layer, c.configureSerial);
    else
        xdg_surface_ack_configure(xdg, c.configureSerial);
    const int width = c.width, height = c.height;

    Buffer buffer;
    bool backlog = false;
    std::srand(unsigned(std::time(nullptr)));
    std::array<Square, kSquares> squares;
    for (Square& s : squares)
        s = {std::rand() % width, std::rand() % height, 2 + std::rand() % 3, 1 + std::rand() % 7};
    std::array<Box, kSquares> shown{};
    bool shownOnce = false;

    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        if (!takeEvents(display) || c.closed)
            return 0;
        std::array<Box, kSquares> now;
        for (int i = 0; i < kSquares; ++i)
            now[i] = squares[i].box();
        // While the compositor has not taken the last step's requests, no more: a request that
        // finds the connection's buffer full ends the client.
        if (backlog)
            backlog = wl_display_flush(display) < 0 && errno == EAGAIN;
        Buffer* b = !backlog && (buffer.buffer || makeBuffer(c, buffer)) ? &buffer : nullptr;
        if (b) {
            for (int i = 0; i < kSquares && b->drawnOnce; ++i)
                fill(*b, width, height, b->drawn[i], 0xff000000);
            for (int i = 0; i < kSquares; ++i)
                fill(*b, width, height, now[i], 0xffffffff);
            b->drawn = now;
            b->drawnOnce = true;
            wl_surface_attach(surface, b->buffer, 0, 0);
            if (!shownOnce) {
                wl_surface_damage_buffer(surface, 0, 0, width, height);
            } else {
                // Where each square was and is: one box while they meet, two once it wrapped.
                Changed changed{}, boxes;
                for (int i = 0; i < kSquares; ++i) {
                    const Box& was = shown[i];
                    if (was.x0 <= now[i].x1 && now[i].x0 <= was.x1)
                        changed[2 * i] = join(was, now[i]);
                    else
                        changed[2 * i] = was, changed[2 * i + 1] = now[i];
                }
                const int n = damageBoxes(changed, boxes);
                for (int k = 0; k < n; ++k)
                    wl_surface_damage_buffer(surface, boxes[k].x0, boxes[k].y0,
                                             boxes[k].x1 - boxes[k].x0, boxes[k].y1 - boxes[k].y0);
            }
            wl_surface_commit(surface);
            backlog = wl_display_flush(display) < 0 && errno == EAGAIN;
            shown = now;
            shownOnce = true;
        }
        for (Square& s : squares) {
            s.x -= s.speed;
            if (s.x < 0)
                s.x = width;
        }
        addNs(next, kStepNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
}
