// A window for the end-to-end tests that tries to stay above the cover: an override-redirect
// pop-up (as notification bubbles are), or a managed window in the above state. It maps itself,
// prints its id, raises itself again every second (printing "raised") and runs until it is
// killed; each time it is fully hidden after a map or a raise it prints "hidden after N ms".
// Or a managed window that asks for full screen as it maps (as a video player or xterm
// -fullscreen does) and never raises itself.
//   x11popup override|above|fullscreen X Y WIDTH HEIGHT [RRGGBB]
// Or it asks a window to close as its close box does (WM_DELETE_WINDOW), for a bare X server:
//   x11popup close WINDOW-ID
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int closeWindow(const char* id) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "x11popup: cannot open the display\n");
        return 1;
    }
    xcb_client_message_event_t m;
    memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = (xcb_window_t)strtoul(id, NULL, 0);
    m.type = atom(c, "WM_PROTOCOLS");
    m.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    m.data.data32[1] = XCB_CURRENT_TIME;
    // Waits until the server has carried it out: the requests of a client that has hung up
    // before the server read them are dropped, which a loaded machine makes likely.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_send_event_checked(c, 0, m.window, XCB_EVENT_MASK_NO_EVENT, (const char*)&m));
    const int failed = error != NULL;
    if (error)
        fprintf(stderr, "x11popup: the close could not be sent (X error %d)\n", error->error_code);
    free(error);
    xcb_disconnect(c);
    return failed;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "close") == 0)
        return closeWindow(argv[2]);
    if (argc < 6 || (strcmp(argv[1], "override") != 0 && strcmp(argv[1], "above") != 0 &&
                     strcmp(argv[1], "fullscreen") != 0)) {
        fprintf(stderr,
                "usage: x11popup override|above|fullscreen X Y WIDTH HEIGHT [RRGGBB] | close ID\n");
        return 2;
    }
    const int override = strcmp(argv[1], "override") == 0;
    const int fullscreen = strcmp(argv[1], "fullscreen") == 0;
    const int x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
    const uint32_t colour = argc > 6 ? (uint32_t)strtoul(argv[6], NULL, 16) : 0x00ff00;
    if (w <= 0 || h <= 0) {
        fprintf(stderr, "x11popup: width and height must be positive\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "x11popup: cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t win = xcb_generate_id(c);
    // Depth 24 TrueColor: the pixel value is the colour itself.
    const uint32_t values[] = {colour, (uint32_t) override,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, (int16_t)x, (int16_t)y,
                      (uint16_t)w, (uint16_t)h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const char* title = override     ? "x11popup override"
                        : fullscreen ? "x11popup fullscreen"
                                     : "x11popup above";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        (uint32_t)strlen(title), title);
    if (!override) {
        const xcb_atom_t state =
            atom(c, fullscreen ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_ABOVE");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                            32, 1, &state);
        // Placed where asked, not where the window manager would put it.
        uint32_t hints[18] = {0};
        hints[0] = 1 | 2 | 4 | 8; // USPosition, USSize, PPosition, PSize
        hints[1] = (uint32_t)x;
        hints[2] = (uint32_t)y;
        hints[3] = (uint32_t)w;
        hints[4] = (uint32_t)h;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    }
    xcb_map_window(c, win);
    xcb_flush(c);
    double shownAt = nowMs();
    int hidden = 0;
    printf("0x%x\n", win);
    fflush(stdout);

    struct pollfd pfd = {xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        if (poll(&pfd, 1, 1000) == 0 && !fullscreen) {
            // Once a second it raises itself, as a pop-up that wants to be seen does.
            const uint32_t stack = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, win, XCB_CONFIG_WINDOW_STACK_MODE, &stack);
            xcb_flush(c);
            shownAt = nowMs();
            hidden = 0;
            printf("raised\n");
            fflush(stdout);
        }
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c))) {
            if ((e->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
                const xcb_visibility_notify_event_t* v = (xcb_visibility_notify_event_t*)e;
                if (v->state == XCB_VISIBILITY_FULLY_OBSCURED && !hidden) {
                    hidden = 1;
                    printf("hidden after %.1f ms\n", nowMs() - shownAt);
                    fflush(stdout);
                }
            }
            free(e);
        }
        if (xcb_connection_has_error(c))
            return 1;
    }
}
