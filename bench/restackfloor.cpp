// The least any program's covers could take to be on top again after another window came
// above them: override-redirect windows that the X server fills with a colour itself, raised
// by one request as soon as an event says another top-level window was mapped, reparented or
// restacked. No round trip, no repaint, no look at what moved. Runs until it is killed.
//   restackfloor RRGGBB X Y W H [X Y W H...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
    if (argc < 6 || (argc - 2) % 4 != 0) {
        std::fprintf(stderr, "usage: restackfloor RRGGBB X Y W H [X Y W H...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "restackfloor: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto colour = std::uint32_t(std::strtoul(argv[1], nullptr, 16));
    std::set<xcb_window_t> ours;
    for (int i = 2; i + 3 < argc; i += 4) {
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t values[] = {colour, 1};
        xcb_create_window(
            c, XCB_COPY_FROM_PARENT, w, screen->root, std::int16_t(std::atoi(argv[i])),
            std::int16_t(std::atoi(argv[i + 1])), std::uint16_t(std::atoi(argv[i + 2])),
            std::uint16_t(std::atoi(argv[i + 3])), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, w);
        ours.insert(w);
    }
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        xcb_window_t moved = XCB_WINDOW_NONE;
        switch (e->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            moved = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
            break;
        case XCB_REPARENT_NOTIFY:
            moved = reinterpret_cast<xcb_reparent_notify_event_t*>(e)->window;
            break;
        case XCB_CONFIGURE_NOTIFY:
            moved = reinterpret_cast<xcb_configure_notify_event_t*>(e)->window;
            break;
        default:
            break;
        }
        std::free(e);
        if (moved == XCB_WINDOW_NONE || ours.count(moved))
            continue;
        const std::uint32_t top = XCB_STACK_MODE_ABOVE;
        for (xcb_window_t w : ours)
            xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &top);
        xcb_flush(c);
    }
    return 0;
}
