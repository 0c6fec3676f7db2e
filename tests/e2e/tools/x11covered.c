// Runs a command (a window manager's key, wmctrl) and watches the screen from just before it:
// for WATCH milliseconds every pixel of the regions is looked at as often as the X server can
// send them. Prints how long after the command the last frame was seen with a pixel that is not
// the colour ("uncovered until N ms", 0 when none was) and how long frames seen bare lasted in
// all (each from its start to the next frame's), then waits for at most LIMIT
// milliseconds more for the regions to be the colour's, saying when they were if that was past
// the watch. Exits 0 when they are at the end, 1 when not, 2 on bad arguments. Each region is
// WxH+X+Y in root coordinates.
//   x11covered RRGGBB WATCH LIMIT REGION... -- COMMAND [ARG...]
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    int x, y, w, h;
} Region;

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Whether every pixel of r is the colour; -1 when the server sent nothing.
static int covered(xcb_connection_t* c, xcb_window_t root, const Region* r, uint32_t colour) {
    xcb_get_image_reply_t* img = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, (int16_t)r->x, (int16_t)r->y,
                      (uint16_t)r->w, (uint16_t)r->h, ~0u),
        NULL);
    if (!img)
        return -1;
    const uint32_t* px = (const uint32_t*)xcb_get_image_data(img);
    const int n = xcb_get_image_data_length(img) / 4;
    int all = n == r->w * r->h;
    for (int i = 0; all && i < n; ++i)
        all = (px[i] & 0xffffff) == colour;
    free(img);
    return all;
}

static int allCovered(xcb_connection_t* c, xcb_window_t root, const Region* r, int n,
                      uint32_t colour) {
    for (int i = 0; i < n; ++i)
        if (covered(c, root, &r[i], colour) != 1)
            return 0;
    return 1;
}

int main(int argc, char** argv) {
    int dash = 0;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) {
            dash = i;
            break;
        }
    if (argc < 7 || dash < 5 || dash == argc - 1) {
        fprintf(stderr, "usage: x11covered RRGGBB WATCH LIMIT REGION... -- COMMAND [ARG...]\n");
        return 2;
    }
    const uint32_t colour = (uint32_t)strtoul(argv[1], NULL, 16);
    const double watch = atof(argv[2]), limit = atof(argv[3]);
    Region regions[16];
    int count = 0;
    for (int i = 4; i < dash && count < 16; ++i, ++count)
        if (sscanf(argv[i], "%dx%d+%d+%d", &regions[count].w, &regions[count].h,
                   &regions[count].x, &regions[count].y) != 4) {
            fprintf(stderr, "x11covered: a region is WxH+X+Y, not %s\n", argv[i]);
            return 2;
        }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "x11covered: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        // What the command says goes beside this tool's own report, not into it.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[dash + 1], argv + dash + 1);
        perror("x11covered: the command");
        _exit(127);
    }
    double lastUncovered = -1, bare = 0, bareSince = -1;
    int frames = 0, status = 0, done = 0;
    while (nowMs() - start < watch) {
        const double at = nowMs();
        // A frame seen bare counts as bare from its start to the next one's.
        if (bareSince >= 0)
            bare += at - bareSince;
        bareSince = -1;
        if (!allCovered(c, root, regions, count, colour)) {
            lastUncovered = at - start;
            bareSince = at;
        }
        ++frames;
        if (!done && waitpid(child, &status, WNOHANG) == child)
            done = 1;
    }
    if (!done)
        waitpid(child, &status, 0);
    if (lastUncovered < 0)
        printf("never uncovered (%d frames in %.0f ms)\n", frames, watch);
    else
        printf("uncovered until %.0f ms after the command, %.1f ms in all (%d frames in %.0f ms)\n",
               lastUncovered, bare, frames, watch);
    for (const double end = nowMs() + limit;;) {
        if (allCovered(c, root, regions, count, colour))
            break;
        if (nowMs() > end) {
            printf("still uncovered %.0f ms after the command\n", nowMs() - start);
            return 1;
        }
        usleep(20000);
        // Past the watch the time it took is told too.
        if (allCovered(c, root, regions, count, colour)) {
            printf("covered again %.0f ms after the command\n", nowMs() - start);
            break;
        }
    }
    xcb_disconnect(c);
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? 2 : 0;
}
