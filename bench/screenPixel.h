// One pixel of a window (the root: the screen as shown), for the bench tools that watch it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

// 0xRRGGBB, or ~0u when it cannot be read.
inline unsigned colourAt(xcb_connection_t* c, xcb_window_t window, int x, int y) {
    xcb_get_image_reply_t* img = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x), int16_t(y), 1, 1, ~0u),
        nullptr);
    if (!img)
        return ~0u;
    const uint8_t* d = xcb_get_image_data(img);
    const unsigned rgb = unsigned(d[2]) << 16 | unsigned(d[1]) << 8 | d[0]; // little-endian
    std::free(img);
    return rgb;
}
