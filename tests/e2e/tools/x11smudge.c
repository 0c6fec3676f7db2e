// Paints a rectangle over what a compositing manager shows, into the windows it draws the
// screen in (those inside the composite overlay window), and leaves every client's window as it
// is: the screen then shows something else there than the windows hold, as if the compositor
// had lost them, until it draws that part anew. Exits 1 where no compositor draws the screen.
//   x11smudge X Y WIDTH HEIGHT RRGGBB
#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: x11smudge X Y WIDTH HEIGHT RRGGBB\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "x11smudge: no X server\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), NULL));
    xcb_composite_get_overlay_window_reply_t* overlay = xcb_composite_get_overlay_window_reply(
        c, xcb_composite_get_overlay_window(c, screen->root), NULL);
    xcb_query_tree_reply_t* tree =
        overlay ? xcb_query_tree_reply(c, xcb_query_tree(c, overlay->overlay_win), NULL) : NULL;
    const int count = tree ? xcb_query_tree_children_length(tree) : 0;
    if (count == 0) {
        fprintf(stderr, "x11smudge: no compositor draws into the overlay window\n");
        return 1;
    }
    const xcb_window_t* outputs = xcb_query_tree_children(tree);
    const uint32_t colour = (uint32_t)strtoul(argv[5], NULL, 16) | 0xFF000000u;
    const xcb_rectangle_t r = {(int16_t)atoi(argv[1]), (int16_t)atoi(argv[2]),
                               (uint16_t)atoi(argv[3]), (uint16_t)atoi(argv[4])};
    for (int i = 0; i < count; ++i) {
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, outputs[i], XCB_GC_FOREGROUND, &colour);
        xcb_poly_fill_rectangle(c, outputs[i], gc, 1, &r);
        xcb_free_gc(c, gc);
    }
    // Done once the server answers a request sent after the painting.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    free(tree);
    free(overlay);
    xcb_disconnect(c);
    return 0;
}
