/* ref_resize: what a zoom step's window costs the X server, the window
 * manager and the compositor by themselves: a bare window of W x H is
 * resized to w x h and back, and each time, once the server has the new
 * size, the part of it on the screen is filled with one PutImage of
 * prepared pixels. Timed from the resize request until the server has
 * answered a round trip after the fill.
 *
 *   ref_resize W H w h REPEATS
 *
 * Prints resize_ms (the median), resize_min_ms, resize_max_ms.
 */
#define _GNU_SOURCE
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int compare(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    if (argc != 6) {
        fputs("usage: ref_resize W H w h REPEATS\n", stderr);
        return 2;
    }
    const int sizes[2][2] = {{atoi(argv[1]), atoi(argv[2])}, {atoi(argv[3]), atoi(argv[4])}};
    const int repeats = atoi(argv[5]);
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int sw = screen->width_in_pixels, sh = screen->height_in_pixels;
    xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, screen->root_depth, win, screen->root, 0, 0, (uint16_t)sizes[0][0],
                      (uint16_t)sizes[0][1], 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, win);
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, NULL);
    xcb_flush(c);
    for (xcb_generic_event_t *e; (e = xcb_wait_for_event(c));) {
        const int type = e->response_type & 0x7f;
        free(e);
        if (type == XCB_EXPOSE)
            break;
    }
    /* One band of the screen's width, as a program uploads its parts. */
    const int band = 200;
    uint32_t *pixels = malloc((size_t)sw * band * 4);
    for (int i = 0; i < sw * band; ++i)
        pixels[i] = 0x204080u + (uint32_t)i;
    double *times = calloc((size_t)repeats, sizeof *times);
    for (int r = 0; r < repeats; ++r) {
        const int *size = sizes[(r + 1) % 2];
        const uint32_t wh[] = {(uint32_t)size[0], (uint32_t)size[1]};
        const double t0 = now_ms();
        xcb_configure_window(c, win, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, wh);
        xcb_flush(c);
        for (xcb_generic_event_t *e; (e = xcb_wait_for_event(c));) {
            const int type = e->response_type & 0x7f;
            const xcb_configure_notify_event_t *n = (const xcb_configure_notify_event_t *)e;
            const int done = type == XCB_CONFIGURE_NOTIFY && n->window == win && n->width == size[0] &&
                             n->height == size[1];
            free(e);
            if (done)
                break;
        }
        const int h = size[1] < sh ? size[1] : sh;
        for (int y = 0; y < h; y += band)
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gc, (uint16_t)(size[0] < sw ? size[0] : sw),
                          (uint16_t)(h - y < band ? h - y : band), 0, (int16_t)y, 0, screen->root_depth,
                          (uint32_t)((size[0] < sw ? size[0] : sw) * (h - y < band ? h - y : band) * 4),
                          (const uint8_t *)pixels);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        times[r] = now_ms() - t0;
        /* Any other events that arrived meanwhile. */
        for (xcb_generic_event_t *e; (e = xcb_poll_for_event(c));)
            free(e);
    }
    qsort(times, (size_t)repeats, sizeof *times, compare);
    printf("resize_ms=%.2f resize_min_ms=%.2f resize_max_ms=%.2f\n", times[repeats / 2], times[0],
           times[repeats - 1]);
    return 0;
}
