/* xzoom: times a zoom step of any X program the same way: from just before
 * a key is sent (XTEST) until the X server has the program's window at its
 * new size, if it changes, and painted all over the part of it on the
 * screen (damage since the key, as the server reports it).
 *
 *   xzoom [--resizes] WIN REPEATS KEY [KEY...]
 *     --resizes each step changes the window's size: the paint counts only
 *              once the server has the window at its new size
 *     WIN      the window whose zoom is timed (decimal or 0x hex)
 *     REPEATS  how many steps; the keys are sent in turn, one a step
 *     KEY      a key as its keysym name: plus, minus, equal, 0, f
 *
 * The window is given the keyboard focus first. Between steps it waits until the window has had no damage for
 * 300 ms, so that each step starts from a still window. Prints one line of key=value pairs: step_ms (the
 * median), step_min_ms, step_max_ms, steps, resized (steps that changed the window's size), timeouts.
 */
#define _GNU_SOURCE
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static xcb_connection_t *c;
static xcb_window_t win, root;
static uint8_t damage_event;
static int screen_w, screen_h;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* The keysym of a name this tool knows; 0 for none. */
static xcb_keysym_t keysym_of(const char *name)
{
    static const struct {
        const char *name;
        xcb_keysym_t sym;
    } names[] = {{"plus", 0x2b}, {"minus", 0x2d}, {"equal", 0x3d}, {"0", 0x30}, {"f", 0x66}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (strcmp(names[i].name, name) == 0)
            return names[i].sym;
    return 0;
}

/* The key code that gives sym, and whether Shift is needed for it. */
static int keycode_of(xcb_keysym_t sym, xcb_keycode_t *code, int *shift)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
        NULL);
    if (!map)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    int found = 0;
    for (int k = 0; k <= setup->max_keycode - setup->min_keycode && !found; ++k) {
        for (int level = 0; level < per && level < 2; ++level) {
            if (syms[k * per + level] == sym) {
                *code = (xcb_keycode_t)(setup->min_keycode + k);
                *shift = level == 1;
                found = 1;
                break;
            }
        }
    }
    free(map);
    return found;
}

static xcb_keycode_t shift_code(void)
{
    xcb_keycode_t code = 0;
    int shift = 0;
    keycode_of(0xffe1, &code, &shift); /* Shift_L */
    return code;
}

static void fake_key(xcb_keycode_t code, int press)
{
    xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root, 0, 0, 0);
}

typedef struct {
    int x, y, w, h; /* the window on the root */
    int bx0, by0, bx1, by1;
    int damaged;
} State;

static void geometry(State *s)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), NULL);
    xcb_translate_coordinates_reply_t *t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, root, 0, 0), NULL);
    if (g) {
        s->w = g->width;
        s->h = g->height;
    }
    if (t) {
        s->x = t->dst_x;
        s->y = t->dst_y;
    }
    free(g);
    free(t);
}

/* Whether the damage since the key covers the window's part on the screen. */
static int covered(const State *s)
{
    const int x0 = s->x < 0 ? -s->x : 0, y0 = s->y < 0 ? -s->y : 0;
    int x1 = s->w, y1 = s->h;
    if (s->x + x1 > screen_w)
        x1 = screen_w - s->x;
    if (s->y + y1 > screen_h)
        y1 = screen_h - s->y;
    return s->damaged && s->bx0 <= x0 && s->by0 <= y0 && s->bx1 >= x1 && s->by1 >= y1;
}

/* Handles one event; 1 when it was damage of the window. */
static int handle(xcb_generic_event_t *e, State *s, int *resized)
{
    const int type = e->response_type & 0x7f;
    if (type == damage_event) {
        const xcb_damage_notify_event_t *d = (const xcb_damage_notify_event_t *)e;
        if (d->drawable != win)
            return 0;
        const int x0 = d->area.x, y0 = d->area.y, x1 = d->area.x + d->area.width,
                  y1 = d->area.y + d->area.height;
        if (!s->damaged) {
            s->bx0 = x0, s->by0 = y0, s->bx1 = x1, s->by1 = y1;
            s->damaged = 1;
        } else {
            s->bx0 = x0 < s->bx0 ? x0 : s->bx0;
            s->by0 = y0 < s->by0 ? y0 : s->by0;
            s->bx1 = x1 > s->bx1 ? x1 : s->bx1;
            s->by1 = y1 > s->by1 ? y1 : s->by1;
        }
        return 1;
    }
    if (type == XCB_CONFIGURE_NOTIFY) {
        const xcb_configure_notify_event_t *n = (const xcb_configure_notify_event_t *)e;
        if (n->window == win && (n->width != s->w || n->height != s->h)) {
            *resized = 1;
            geometry(s);
            /* Damage before the new size is not the new picture's. */
            s->damaged = 0;
        }
    }
    return 0;
}

/* Waits for an event at most ms; NULL on time out. */
static xcb_generic_event_t *next_event(double until)
{
    for (;;) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (e)
            return e;
        const double left = until - now_ms();
        if (left <= 0)
            return NULL;
        struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, (int)(left + 1));
    }
}

static int compare(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    int resizes_expected = 0;
    if (argc > 1 && strcmp(argv[1], "--resizes") == 0) {
        resizes_expected = 1;
        ++argv;
        --argc;
    }
    if (argc < 4) {
        fputs("usage: xzoom [--resizes] WIN REPEATS KEY [KEY...]\n", stderr);
        return 2;
    }
    win = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const int repeats = atoi(argv[2]);
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root = screen->root;
    screen_w = screen->width_in_pixels;
    screen_h = screen->height_in_pixels;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present)
        return 1;
    damage_event = damage->first_event + XCB_DAMAGE_NOTIFY;
    xcb_damage_query_version_reply_t *v =
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL);
    free(v);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, win, XCB_CW_EVENT_MASK, &mask);
    xcb_damage_damage_t dmg = xcb_generate_id(c);
    xcb_damage_create(c, dmg, win, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    const xcb_keycode_t shift = shift_code();
    /* The keys go to the window: with no window manager nobody else gives
     * it the focus. */
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, win, XCB_CURRENT_TIME);

    double *times = calloc((size_t)repeats, sizeof *times);
    int steps = 0, resizes = 0, timeouts = 0;
    for (int r = 0; r < repeats; ++r) {
        /* A still window first: no damage for 300 ms (at most 10 s). */
        State s = {0};
        double quiet = now_ms() + 300, limit = now_ms() + 10000;
        for (xcb_generic_event_t *e; (e = next_event(quiet < limit ? quiet : limit));) {
            int dummy = 0;
            if (handle(e, &s, &dummy))
                quiet = now_ms() + 300;
            free(e);
        }
        geometry(&s);
        s.damaged = 0;
        const char *name = argv[3 + r % (argc - 3)];
        xcb_keycode_t code = 0;
        int with_shift = 0;
        if (!keycode_of(keysym_of(name), &code, &with_shift)) {
            fprintf(stderr, "xzoom: no key for %s\n", name);
            return 2;
        }
        const double t0 = now_ms();
        if (with_shift)
            fake_key(shift, 1);
        fake_key(code, 1);
        fake_key(code, 0);
        if (with_shift)
            fake_key(shift, 0);
        xcb_flush(c);
        int resized = 0;
        double done = 0;
        limit = t0 + 10000;
        for (xcb_generic_event_t *e; !done && (e = next_event(limit));) {
            if (handle(e, &s, &resized) && covered(&s) && (resized || !resizes_expected))
                done = now_ms();
            free(e);
        }
        if (!done) {
            ++timeouts;
            continue;
        }
        times[steps++] = done - t0;
        resizes += resized;
    }
    if (steps == 0) {
        printf("steps=0 timeouts=%d\n", timeouts);
        return 1;
    }
    qsort(times, (size_t)steps, sizeof *times, compare);
    printf("step_ms=%.2f step_min_ms=%.2f step_max_ms=%.2f steps=%d resized=%d timeouts=%d\n",
           times[steps / 2], times[0], times[steps - 1], steps, resizes, timeouts);
    free(times);
    xcb_disconnect(c);
    return 0;
}
