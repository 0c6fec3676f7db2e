#pragma once

#include <cstdint>
#include <xcb/xcb.h>

namespace platform::window::x11 {

// Whether pixels of the given visual and depth are laid out as the toolkit's 32-bit images hold
// them (true colour, 8 bits a channel, 32 bits a pixel, least significant byte first), so that
// an image's bytes can go to the server as they are.
inline bool takesImageBytes(const xcb_setup_t* setup, xcb_visualid_t visual, std::uint8_t depth) {
    if (!visual || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        (depth != 24 && depth != 32))
        return false;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            format = f.data->bits_per_pixel == 32;
    if (!format)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
    return false;
}

} // namespace platform::window::x11
