/* xmotion: drives real pointer motion over a window at a fixed rate with the
 * XTEST extension and reports whether the window's owner keeps up: it counts the
 * bounding-shape changes the window makes, and after the last move times how
 * long until the window's shape has its one-pixel hole diagonally below right
 * of the last pointer position.
 *
 *   xmotion WINDOW RATE COUNT [PID]
 *
 * Prints one line: sent= duration_ms= shapes_during= shapes_total= lag_ms=
 * (from sending the last move until the matching shape was seen; -1 if never
 * within 2 s) cpu_ms= (PID's utime + stime over the drive, if given).
 */
#define _GNU_SOURCE
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static xcb_connection_t *c;
static xcb_window_t win, root;
static uint8_t shape_event;
static long shapes;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_until(double ms)
{
    struct timespec ts;
    ts.tv_sec = (time_t)(ms / 1000);
    ts.tv_nsec = (long)((ms - ts.tv_sec * 1000.0) * 1e6);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, NULL) == EINTR) {
    }
}

/* Non-blocking: counts bounding-shape notifications; returns how many came. */
static int drain(void)
{
    int n = 0;
    xcb_generic_event_t *e;
    while ((e = xcb_poll_for_event(c))) {
        if ((e->response_type & 0x7f) == shape_event) {
            xcb_shape_notify_event_t *s = (xcb_shape_notify_event_t *)e;
            if (s->affected_window == win && s->shape_kind == XCB_SHAPE_SK_BOUNDING) {
                ++shapes;
                ++n;
            }
        }
        free(e);
    }
    return n;
}

static int inside(const xcb_rectangle_t *r, int n, int x, int y)
{
    for (int i = 0; i < n; ++i)
        if (x >= r[i].x && x < r[i].x + r[i].width && y >= r[i].y && y < r[i].y + r[i].height)
            return 1;
    return 0;
}

/* The shape has the hole at (hx, hy) and still holds its neighbour (hx-1, hy-1). */
static int hole_at(int hx, int hy)
{
    xcb_shape_get_rectangles_reply_t *r =
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, win, XCB_SHAPE_SK_BOUNDING), NULL);
    if (!r)
        return 0;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(r);
    const int n = xcb_shape_get_rectangles_rectangles_length(r);
    const int ok = !inside(rects, n, hx, hy) && inside(rects, n, hx - 1, hy - 1);
    free(r);
    return ok;
}

static long cpu_ticks(int pid)
{
    if (pid <= 0)
        return 0;
    char path[64], buf[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return 0;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char *p = strrchr(buf, ')');
    long ut = 0, st = 0;
    int field = 2;
    for (char *tok = p ? strtok(p + 1, " ") : NULL; tok; tok = strtok(NULL, " ")) {
        if (++field == 14)
            ut = strtol(tok, NULL, 10);
        else if (field == 15) {
            st = strtol(tok, NULL, 10);
            break;
        }
    }
    return ut + st;
}

/* The pointer's places inside the window: never the last move's hole, and no
 * place repeats within the drive. */
static void place(int i, int *x, int *y)
{
    *x = 20 + (i * 7) % 281;
    *y = 20 + (i * 3) % 199;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: xmotion WINDOW RATE COUNT [PID]\n");
        return 1;
    }
    win = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const double rate = atof(argv[2]);
    const int count = atoi(argv[3]);
    const int pid = argc > 4 ? atoi(argv[4]) : 0;

    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xmotion: no X server\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t *se = xcb_get_extension_data(c, &xcb_shape_id);
    const xcb_query_extension_reply_t *te = xcb_get_extension_data(c, &xcb_test_id);
    if (!se || !se->present || !te || !te->present) {
        fprintf(stderr, "xmotion: the X server lacks SHAPE or XTEST\n");
        return 1;
    }
    shape_event = se->first_event + XCB_SHAPE_NOTIFY;
    xcb_translate_coordinates_reply_t *tr =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, root, 0, 0), NULL);
    if (!tr) {
        fprintf(stderr, "xmotion: no window %s\n", argv[1]);
        return 1;
    }
    const int wx = tr->dst_x, wy = tr->dst_y;
    free(tr);
    xcb_shape_select_input(c, win, 1);

    /* Start inside the window and let everything settle. */
    int px, py;
    place(count + 7, &px, &py);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, (int16_t)(wx + px),
                        (int16_t)(wy + py), 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    const double settle_end = now_ms() + 300;
    while (now_ms() < settle_end) {
        drain();
        usleep(2000);
    }
    shapes = 0;

    const long cpu0 = cpu_ticks(pid);
    const double t0 = now_ms();
    double t_last = t0;
    for (int i = 0; i < count; ++i) {
        sleep_until(t0 + i * 1000.0 / rate);
        place(i, &px, &py);
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, (int16_t)(wx + px),
                            (int16_t)(wy + py), 0);
        xcb_flush(c);
        t_last = now_ms();
        drain();
    }
    const long during = shapes;
    /* The server has handled the last move once this round trip returns. */
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    const double t_sync = now_ms();
    const int hx = px + 1, hy = py + 1;
    double lag = -1;
    const double limit = t_last + 2000;
    if (hole_at(hx, hy))
        lag = now_ms() - t_last;
    const int fd = xcb_get_file_descriptor(c);
    while (lag < 0 && now_ms() < limit) {
        struct pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, 5);
        if (drain() > 0 && hole_at(hx, hy))
            lag = now_ms() - t_last;
    }
    const double t_end = now_ms();
    /* Count what is still coming for a moment, then the program's CPU. */
    while (now_ms() < t_end + 100) {
        drain();
        usleep(2000);
    }
    const long cpu1 = cpu_ticks(pid);
    printf("sent=%d rate=%.0f duration_ms=%.1f sync_ms=%.3f shapes_during=%ld shapes_total=%ld lag_ms=%.3f "
           "cpu_ms=%.0f\n",
           count, rate, t_last - t0, t_sync - t_last, during, shapes, lag,
           (cpu1 - cpu0) * 1000.0 / sysconf(_SC_CLK_TCK));
    xcb_disconnect(c);
    return lag < 0 ? 2 : 0;
}
