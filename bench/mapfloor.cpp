// The window manager's (or compositor's) own share of a start: two override-redirect windows
// side by side, filled by the X server with one colour as they map (nothing to paint), mapped
// in one request batch. Prints the ms from the map until the screen shows the colour in the
// middle of each ("first_window_ms second_window_ms", -1 for one not shown by the timeout);
// without a compositor that is at once.
//   mapfloor X1 Y1 X2 Y2 WIDTH HEIGHT RRGGBB TIMEOUT_MS  (the windows' top-left corners)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <xcb/xcb.h>

#include "screenPixel.h"

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: mapfloor X1 Y1 X2 Y2 WIDTH HEIGHT RRGGBB TIMEOUT_MS\n");
        return 2;
    }
    const int at[2][2] = {{std::atoi(argv[1]), std::atoi(argv[2])},
                          {std::atoi(argv[3]), std::atoi(argv[4])}};
    const auto width = uint16_t(std::atoi(argv[5])), height = uint16_t(std::atoi(argv[6]));
    const auto colour = unsigned(std::strtoul(argv[7], nullptr, 16));
    const double timeout = std::atof(argv[8]);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "mapfloor: cannot open the display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t windows[2];
    for (int i = 0; i < 2; ++i) {
        windows[i] = xcb_generate_id(c);
        const uint32_t values[] = {colour, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, windows[i], screen->root, int16_t(at[i][0]),
                          int16_t(at[i][1]), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
    }
    // Made before the clock starts: only the maps are timed.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const auto t0 = Clock::now();
    xcb_map_window(c, windows[0]);
    xcb_map_window(c, windows[1]);
    xcb_flush(c);
    double shown[2] = {-1, -1};
    const auto ms = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    while (ms() < timeout && (shown[0] < 0 || shown[1] < 0)) {
        for (int i = 0; i < 2; ++i)
            if (shown[i] < 0 &&
                colourAt(c, screen->root, at[i][0] + width / 2, at[i][1] + height / 2) == colour)
                shown[i] = ms();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("%.1f %.1f\n", shown[0], shown[1]);
    xcb_disconnect(c);
    return shown[0] >= 0 && shown[1] >= 0 ? 0 : 1;
}
