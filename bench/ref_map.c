/* ref_map: what showing a window of a given size costs the X server and the
 * compositor, whatever the program in it does.
 *
 *   ref_map WIDTH HEIGHT
 *
 * Fills a pixmap of that size in the server, waits until the server has
 * done so, then maps a window of that size with the pixmap as its
 * background and stays until killed. It prints "ready_ms=" (from its start
 * until the pixmap was filled) on stdout; timed from outside by xwatch, the
 * window's painted_ms less ready_ms is the time from the map until the
 * window's part on the screen is painted.
 */
#include <xcb/xcb.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int main(int argc, char **argv)
{
    const double t0 = now_ms();
    if (argc != 3) {
        fprintf(stderr, "usage: ref_map WIDTH HEIGHT\n");
        return 1;
    }
    const int w = atoi(argv[1]), h = atoi(argv[2]);
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) {
        fprintf(stderr, "ref_map: a size of 1 to 32767 pixels a side\n");
        return 1;
    }
    int screen_no;
    xcb_connection_t *c = xcb_connect(NULL, &screen_no);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "ref_map: no X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int s = 0; s < screen_no; ++s)
        xcb_screen_next(&it);
    xcb_screen_t *screen = it.data;

    xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, (uint16_t)w, (uint16_t)h);
    xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t colour = 0x336699;
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t all = {0, 0, (uint16_t)w, (uint16_t)h};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    printf("ready_ms=%.3f\n", now_ms() - t0);
    fflush(stdout);

    xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {pixmap, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, (uint16_t)w, (uint16_t)h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    const char cls[] = "ref_map\0ref_map";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls,
                        cls);
    xcb_intern_atom_reply_t *pa = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), NULL);
    const uint32_t pid = (uint32_t)getpid();
    if (pa)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, pa->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    free(pa);
    /* A window past the screen's size: ask for the position as given. */
    const uint32_t hints[18] = {1u | 2u | 8u, 0, 0, (uint32_t)w, (uint32_t)h};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, hints);
    xcb_map_window(c, win);
    xcb_flush(c);
    xcb_generic_event_t *e;
    while ((e = xcb_wait_for_event(c)))
        free(e);
    return 0;
}
