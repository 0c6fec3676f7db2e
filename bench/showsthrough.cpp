// Watches a region of the screen while a command runs and counts the frames in which any pixel
// is of a colour (a window that must stay hidden): how many, how many pixels at most, and from
// when to when after the command. Frames are read as fast as the X server sends them.
//   showsthrough RRGGBB WATCH-MS WxH+X+Y -- COMMAND [ARG...]
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int main(int argc, char** argv) {
    int x = 0, y = 0, w = 0, h = 0;
    if (argc < 6 || std::strcmp(argv[4], "--") != 0 ||
        std::sscanf(argv[3], "%dx%d+%d+%d", &w, &h, &x, &y) != 4) {
        std::fprintf(stderr, "usage: showsthrough RRGGBB WATCH-MS WxH+X+Y -- COMMAND [ARG...]\n");
        return 2;
    }
    const auto colour = std::uint32_t(std::strtoul(argv[1], nullptr, 16));
    const double watch = std::atof(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "showsthrough: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[5], argv + 5);
        std::perror("showsthrough: the command");
        _exit(127);
    }
    int frames = 0, seen = 0, most = 0;
    double first = -1, last = -1;
    while (nowMs() - start < watch) {
        xcb_get_image_reply_t* img = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(x), std::int16_t(y),
                          std::uint16_t(w), std::uint16_t(h), ~0u),
            nullptr);
        if (!img)
            break;
        const auto* px = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(img));
        const int n = xcb_get_image_data_length(img) / 4;
        int k = 0;
        for (int i = 0; i < n; ++i)
            k += (px[i] & 0xffffff) == colour;
        std::free(img);
        ++frames;
        if (k > 0) {
            ++seen;
            last = nowMs() - start;
            if (first < 0)
                first = last;
            if (k > most)
                most = k;
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (seen == 0)
        std::printf("never shown (%d frames in %.0f ms)\n", frames, watch);
    else
        std::printf("shown in %d of %d frames (at most %d pixels), from %.0f to %.0f ms\n", seen,
                    frames, most, first, last);
    xcb_disconnect(c);
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? 2 : 0;
}
