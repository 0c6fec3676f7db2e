// Starts a program and reports, in milliseconds from the start, when its first top-level
// window (override-redirect or not) is mapped, when two screen pixels first show the expected
// colours (its first full paint), and when both first showed anything but what they showed
// before the start (the screen covered, the picture there or not), and when the windows mapped
// over the two pixels held those colours themselves (drawn: read from the window, not the
// screen; a compositor shows a window's picture after that, and when is its own choice). Prints
// "pid mapped_ms painted_ms covered_ms drawn_ms"; the program is left running.
//
//   startwatch X1 Y1 RRGGBB X2 Y2 RRGGBB TOLERANCE TIMEOUT_MS -- program args...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "screenPixel.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Probe {
    int x, y;
    unsigned rgb;
};

// Fractional milliseconds on the steady clock, so a change of the wall clock during the run can't
// distort the times.
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool near(unsigned rgb, unsigned expected, int tolerance) {
    if (rgb == ~0u)
        return false;
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const int er = (expected >> 16) & 0xFF, eg = (expected >> 8) & 0xFF, eb = expected & 0xFF;
    return std::abs(r - er) <= tolerance && std::abs(g - eg) <= tolerance &&
           std::abs(b - eb) <= tolerance;
}

bool matches(xcb_connection_t* c, xcb_window_t root, const Probe& p, int tolerance) {
    return near(colourAt(c, root, p.x, p.y), p.rgb, tolerance);
}

// A top-level window that was mapped, where it lies on the root.
struct Mapped {
    xcb_window_t id;
    int x, y, w, h;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 11 || std::strcmp(argv[9], "--") != 0) {
        std::fprintf(stderr, "usage: startwatch X1 Y1 RGB X2 Y2 RGB TOL TIMEOUT_MS -- prog...\n");
        return 2;
    }
    const Probe probes[2] = {
        {std::atoi(argv[1]), std::atoi(argv[2]), unsigned(std::strtoul(argv[3], nullptr, 16))},
        {std::atoi(argv[4]), std::atoi(argv[5]), unsigned(std::strtoul(argv[6], nullptr, 16))}};
    const int tolerance = std::atoi(argv[7]);
    const double timeout = std::atof(argv[8]);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startwatch: cannot open the display\n");
        return 2;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const unsigned before[2] = {colourAt(c, root, probes[0].x, probes[0].y),
                                colourAt(c, root, probes[1].x, probes[1].y)};
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[10], argv + 10);
        _exit(127);
    }

    double mapped = -1, painted = -1, covered = -1, drawn = -1;
    std::vector<Mapped> windows;
    double drawnAt[2] = {-1, -1};
    // A window holds its picture before anything can show it on the screen: drawn comes first.
    while (msSince(t0) < timeout && (mapped < 0 || painted < 0)) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // The covers on X11 are override-redirect windows; nothing else maps on this server
            // before them.
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                if (mapped < 0)
                    mapped = msSince(t0);
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (xcb_get_geometry_reply_t* g =
                        xcb_get_geometry_reply(c, xcb_get_geometry(c, m->window), nullptr)) {
                    windows.push_back({m->window, g->x, g->y, g->width, g->height});
                    free(g);
                }
            }
            free(e);
        }
        for (int i = 0; i < 2; ++i)
            for (const Mapped& w : windows)
                if (drawnAt[i] < 0 && probes[i].x >= w.x && probes[i].x < w.x + w.w &&
                    probes[i].y >= w.y && probes[i].y < w.y + w.h &&
                    near(colourAt(c, w.id, probes[i].x - w.x, probes[i].y - w.y), probes[i].rgb,
                         tolerance))
                    drawnAt[i] = msSince(t0);
        if (drawn < 0 && drawnAt[0] >= 0 && drawnAt[1] >= 0)
            drawn = std::max(drawnAt[0], drawnAt[1]);
        if (mapped >= 0 && covered < 0 &&
            colourAt(c, root, probes[0].x, probes[0].y) != before[0] &&
            colourAt(c, root, probes[1].x, probes[1].y) != before[1])
            covered = msSince(t0);
        if (mapped >= 0 && painted < 0 && matches(c, root, probes[0], tolerance) &&
            matches(c, root, probes[1], tolerance)) {
            painted = msSince(t0);
            if (covered < 0)
                covered = painted;
            // Shown on the screen, so held by the windows by now at the latest (their
            // reads and the screen's fell in one round).
            if (drawn < 0)
                drawn = painted;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("%d %.1f %.1f %.1f %.1f\n", int(pid), mapped, painted, covered, drawn);
    xcb_disconnect(c);
    return (mapped >= 0 && painted >= 0) ? 0 : 1;
}
