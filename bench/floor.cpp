// The floor the covers' animation is measured against: the least a program can do to move thirty
// small squares on an X server every 10 ms. One window over the whole screen, black; each step
// clears every square where it was and fills it where it is now, in two requests and one write,
// with no round trip. Runs until it is killed.
//
//   floor
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <xcb/xcb.h>

namespace {

constexpr int kSquares = 30;
constexpr long kStepNs = 10'000'000;

struct Square {
    int x, y, size, speed;
};

// Not inlined, so that callgrind counts the steps (bench/framecost.sh).
[[gnu::noinline]] void floorStep(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t black,
                                 xcb_gcontext_t white, std::array<Square, kSquares>& squares,
                                 int width) {
    std::array<xcb_rectangle_t, kSquares> was, now;
    for (int i = 0; i < kSquares; ++i) {
        Square& s = squares[i];
        was[i] = {int16_t(s.x), int16_t(s.y), uint16_t(s.size), uint16_t(s.size)};
        s.x -= s.speed;
        if (s.x < 0)
            s.x = width;
        now[i] = {int16_t(s.x), int16_t(s.y), uint16_t(s.size), uint16_t(s.size)};
    }
    xcb_poly_fill_rectangle(c, window, black, kSquares, was.data());
    xcb_poly_fill_rectangle(c, window, white, kSquares, now.data());
    xcb_flush(c);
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
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "floor: cannot open the display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel, 1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const char title[] = "floor";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    const xcb_gcontext_t black = xcb_generate_id(c), white = xcb_generate_id(c);
    xcb_create_gc(c, black, window, XCB_GC_FOREGROUND, &screen->black_pixel);
    xcb_create_gc(c, white, window, XCB_GC_FOREGROUND, &screen->white_pixel);
    xcb_map_window(c, window);
    xcb_flush(c);

    std::srand(unsigned(std::time(nullptr)));
    std::array<Square, kSquares> squares;
    for (Square& s : squares)
        s = {std::rand() % width, std::rand() % height, 2 + std::rand() % 3, 1 + std::rand() % 7};

    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e); // the background repaints exposed parts black; the squares come back
        if (xcb_connection_has_error(c))
            return 0;
        floorStep(c, window, black, white, squares, width);
        addNs(next, kStepNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
}
