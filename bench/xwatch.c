/* xwatch: starts a program and times, from just before its fork, until each of
 * its top-level windows is viewable (mapped, with every ancestor mapped) and
 * until each has been painted once, as the X server sees it. Every program in
 * the benchmarks is timed by this one tool, so all are detected the same way.
 *
 *   xwatch [options] -- CMD [ARG...]
 *     --count N        windows to wait for (default 1)
 *     --size WxH       count only windows of this size
 *     --full-paint     a window counts as painted once the damage since it
 *                      became viewable covers its part on the screen (for one
 *                      window; overlapped windows never get that far without
 *                      a compositor); without it, at its first damage
 *     --any-pid        accept windows of any process (CMD runs another one,
 *                      e.g. strace, or hands its work to a running program
 *                      and ends with status 0); the owner is taken from
 *                      _NET_WM_PID
 *     --shown          also wait until the screen shows the windows, for a
 *                      compositor that shows a window a while after it is
 *                      painted (KWin, which waits for the window's answer
 *                      to a sync request): until the root's pixel at the
 *                      bottom right corner of the last window to become
 *                      viewable is no longer black, the colour of a screen
 *                      KWin composites where it shows no window. In the
 *                      benchmarks' layouts no other window covers that
 *                      pixel, and the last window comes on top of the others
 *     --timeout S      give up after S seconds (default 60)
 *     --settle MS      wait this long after the last paint before the action
 *     --store PATH     with --then term: also time until PATH is replaced
 *                      (renamed into place or closed after writing) and
 *                      until PATH.lock is removed (a writer that locks the
 *                      file removes it last, after its syncs), seen through
 *                      inotify on its folder
 *     --then ACTION    what follows: kill (default), term (SIGTERM, time
 *                      until the process has ended), idle:S (count context
 *                      switches and CPU time for S seconds, then kill),
 *                      run:SHELLCMD (run it with XW_PID, XW_WINDOWS and
 *                      XW_GEOMETRY set, then kill)
 *
 * Prints one line of key=value pairs on stdout, times in milliseconds:
 *   viewable_ms   the last counted window became viewable
 *   painted_ms    the last counted window was painted (see --full-paint)
 *   first_paint_ms the first damage after viewable of the last window
 *   shown_ms      (--shown) the screen showed the last window
 *   hwm_kb rss_kb anon_kb shmem_kb file_kb  /proc/PID/status after the settle
 *   term_ms       (term) from kill(SIGTERM) until waitpid returned
 *   store_ms      (term with --store) from kill(SIGTERM) until PATH was replaced
 *   unlock_ms     (term with --store) from kill(SIGTERM) until PATH.lock was
 *                 removed after the replacement (-1 when it never was)
 *   idle_*        (idle) deltas over the idle time, all threads summed
 * Exit status 0 when all windows were seen, 2 on a timeout, 1 on an error.
 *
 * Windows are matched by WM_CLASS (which frames and the compositor's windows
 * lack) and by _NET_WM_PID when they have it; override-redirect windows count
 * too (feh makes one for --borderless when there is no window manager).
 */
#define _GNU_SOURCE
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <dirent.h>
#include <errno.h>
#include <libgen.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_WIN 4096

typedef struct {
    xcb_window_t id;
    int checked;  /* WM_CLASS / pid decided */
    int ours;     /* belongs to the program */
    int mapped;   /* its own MapNotify seen */
    int viewable; /* map_state VIEWABLE seen */
    int counted;
    double t_viewable, t_first_damage, t_painted;
    int painted;
    int x, y, w, h;         /* absolute geometry at viewable */
    int bx0, by0, bx1, by1; /* bounding box of damage since viewable */
    uint32_t pid;
    xcb_damage_damage_t damage;
} Win;

static Win wins[MAX_WIN];
static int nwins;
static xcb_connection_t *c;
static xcb_window_t root;
static int screen_w, screen_h;
static uint8_t damage_event;
static xcb_atom_t atom_pid, atom_class;
static double t0;
static pid_t child;
static int want = 1, want_w = -1, want_h = -1, any_pid, full_paint, wait_shown, child_ended;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static xcb_atom_t intern(const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

static Win *find(xcb_window_t id)
{
    for (int i = 0; i < nwins; ++i)
        if (wins[i].id == id)
            return &wins[i];
    return NULL;
}

static void track(xcb_window_t id)
{
    if (find(id) || nwins >= MAX_WIN)
        return;
    Win *w = &wins[nwins++];
    memset(w, 0, sizeof *w);
    w->id = id;
    w->bx0 = w->by0 = 1 << 30;
    w->bx1 = w->by1 = -(1 << 30);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    w->damage = xcb_generate_id(c);
    xcb_damage_create(c, w->damage, id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
}

/* Decides whether the window is the program's: WM_CLASS set, and the pid
 * matches when _NET_WM_PID is set. */
static void classify(Win *w)
{
    if (w->checked)
        return;
    xcb_get_property_cookie_t ck = xcb_get_property(c, 0, w->id, atom_class, XCB_ATOM_STRING, 0, 64);
    xcb_get_property_cookie_t pk = xcb_get_property(c, 0, w->id, atom_pid, XCB_ATOM_CARDINAL, 0, 1);
    xcb_get_property_reply_t *cr = xcb_get_property_reply(c, ck, NULL);
    xcb_get_property_reply_t *pr = xcb_get_property_reply(c, pk, NULL);
    int has_class = cr && cr->type != XCB_NONE && xcb_get_property_value_length(cr) > 0;
    uint32_t pid = 0;
    if (pr && pr->type == XCB_ATOM_CARDINAL && pr->format == 32 && xcb_get_property_value_length(pr) >= 4)
        pid = *(uint32_t *)xcb_get_property_value(pr);
    free(cr);
    free(pr);
    w->checked = 1;
    w->pid = pid;
    w->ours = has_class && (any_pid || pid == 0 || pid == (uint32_t)child);
}

static int counted_count(void)
{
    int n = 0;
    for (int i = 0; i < nwins; ++i)
        n += wins[i].counted;
    return n;
}

static int painted_count(void)
{
    int n = 0;
    for (int i = 0; i < nwins; ++i)
        n += wins[i].counted && wins[i].painted;
    return n;
}

/* The window's part on the screen, in its own coordinates. */
static void visible_part(const Win *w, int *x0, int *y0, int *x1, int *y1)
{
    *x0 = w->x < 0 ? -w->x : 0;
    *y0 = w->y < 0 ? -w->y : 0;
    *x1 = w->x + w->w > screen_w ? screen_w - w->x : w->w;
    *y1 = w->y + w->h > screen_h ? screen_h - w->y : w->h;
}

static void check_painted(Win *w, double t)
{
    if (!w->counted || w->painted)
        return;
    if (!full_paint) {
        w->painted = 1;
        w->t_painted = t;
        return;
    }
    int x0, y0, x1, y1;
    visible_part(w, &x0, &y0, &x1, &y1);
    if (w->bx0 <= x0 && w->by0 <= y0 && w->bx1 >= x1 && w->by1 >= y1) {
        w->painted = 1;
        w->t_painted = t;
    }
}

/* Asks the server about every mapped window not yet viewable. */
static void recheck(double t)
{
    xcb_get_window_attributes_cookie_t ck[MAX_WIN];
    int idx[MAX_WIN], n = 0;
    for (int i = 0; i < nwins; ++i) {
        if (wins[i].mapped && !wins[i].viewable) {
            ck[n] = xcb_get_window_attributes(c, wins[i].id);
            idx[n++] = i;
        }
    }
    for (int k = 0; k < n; ++k) {
        xcb_get_window_attributes_reply_t *r = xcb_get_window_attributes_reply(c, ck[k], NULL);
        Win *w = &wins[idx[k]];
        if (r && r->map_state == XCB_MAP_STATE_VIEWABLE) {
            w->viewable = 1;
            w->t_viewable = t;
            classify(w);
            if (w->ours) {
                xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w->id), NULL);
                xcb_translate_coordinates_reply_t *tr =
                    xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w->id, root, 0, 0), NULL);
                if (g) {
                    w->w = g->width;
                    w->h = g->height;
                }
                if (tr) {
                    w->x = tr->dst_x;
                    w->y = tr->dst_y;
                }
                free(g);
                free(tr);
                if (want_w < 0 || (w->w == want_w && w->h == want_h))
                    w->counted = 1;
            }
        }
        free(r);
    }
}

static void handle(xcb_generic_event_t *e, double t)
{
    const uint8_t type = e->response_type & 0x7f;
    if (type == damage_event) {
        xcb_damage_notify_event_t *d = (xcb_damage_notify_event_t *)e;
        Win *w = find(d->drawable);
        if (w && w->viewable) {
            if (!w->t_first_damage)
                w->t_first_damage = t;
            const int x0 = d->area.x, y0 = d->area.y, x1 = d->area.x + d->area.width,
                      y1 = d->area.y + d->area.height;
            if (x0 < w->bx0)
                w->bx0 = x0;
            if (y0 < w->by0)
                w->by0 = y0;
            if (x1 > w->bx1)
                w->bx1 = x1;
            if (y1 > w->by1)
                w->by1 = y1;
            check_painted(w, t);
        }
        return;
    }
    switch (type) {
    case XCB_CREATE_NOTIFY: {
        xcb_create_notify_event_t *ce = (xcb_create_notify_event_t *)e;
        if (ce->parent == root) {
            track(ce->window);
            /* Mapped before the selection took effect? */
            xcb_get_window_attributes_reply_t *r =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, ce->window), NULL);
            if (r && r->map_state != XCB_MAP_STATE_UNMAPPED) {
                Win *w = find(ce->window);
                if (w)
                    w->mapped = 1;
            }
            free(r);
        }
        break;
    }
    case XCB_MAP_NOTIFY: {
        xcb_map_notify_event_t *me = (xcb_map_notify_event_t *)e;
        Win *w = find(me->window);
        if (w)
            w->mapped = 1;
        recheck(t);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        xcb_unmap_notify_event_t *ue = (xcb_unmap_notify_event_t *)e;
        Win *w = find(ue->window);
        if (w && !w->counted) {
            w->mapped = 0;
            w->viewable = 0;
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        /* A window that became viewable at another size may still reach it. */
        xcb_configure_notify_event_t *cf = (xcb_configure_notify_event_t *)e;
        Win *w = find(cf->window);
        if (w && w->viewable && w->ours && !w->counted && want_w >= 0 && cf->width == want_w &&
            cf->height == want_h) {
            w->w = cf->width;
            w->h = cf->height;
            w->counted = 1;
            w->t_viewable = t;
        }
        break;
    }
    default:
        break;
    }
}

/* Whether the screen shows the last counted window to become viewable: its
 * bottom right pixel on the root is not black (see --shown). */
static int last_shown(void)
{
    const Win *last = NULL;
    for (int i = 0; i < nwins; ++i)
        if (wins[i].counted && (!last || wins[i].t_viewable > last->t_viewable))
            last = &wins[i];
    if (!last)
        return 0;
    xcb_get_geometry_cookie_t gc = xcb_get_geometry(c, last->id);
    xcb_translate_coordinates_cookie_t tc = xcb_translate_coordinates(c, last->id, root, 0, 0);
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, gc, NULL);
    xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(c, tc, NULL);
    int shown = 0;
    if (g && t) {
        int x = t->dst_x + g->width - 2, y = t->dst_y + g->height - 2;
        x = x < 0 ? 0 : x >= screen_w ? screen_w - 1 : x;
        y = y < 0 ? 0 : y >= screen_h ? screen_h - 1 : y;
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, (int16_t)x, (int16_t)y, 1, 1, UINT32_MAX),
            NULL);
        /* 24 or 32 bits a pixel: any of the three colour bytes lit. */
        if (image && xcb_get_image_data_length(image) >= 3) {
            const uint8_t *p = xcb_get_image_data(image);
            shown = p[0] > 32 || p[1] > 32 || p[2] > 32;
        }
        free(image);
    }
    free(g);
    free(t);
    return shown;
}

static pid_t owner_pid(void)
{
    if (!any_pid)
        return child;
    for (int i = 0; i < nwins; ++i)
        if (wins[i].counted && wins[i].pid)
            return (pid_t)wins[i].pid;
    return child;
}

static long status_kb(pid_t pid, const char *key)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    long v = -1;
    const size_t n = strlen(key);
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, key, n) == 0 && line[n] == ':') {
            v = strtol(line + n + 1, NULL, 10);
            break;
        }
    }
    fclose(f);
    return v;
}

/* Sums voluntary and involuntary context switches over every thread, and the
 * process's utime + stime in clock ticks; threads counts the tasks. */
static void sample(pid_t pid, long *vol, long *nonvol, long *ticks, int *threads)
{
    *vol = *nonvol = *ticks = 0;
    *threads = 0;
    char path[96];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR *d = opendir(path);
    if (d) {
        struct dirent *de;
        while ((de = readdir(d))) {
            if (de->d_name[0] == '.')
                continue;
            char sp[320], line[256];
            snprintf(sp, sizeof sp, "/proc/%d/task/%s/status", (int)pid, de->d_name);
            FILE *f = fopen(sp, "r");
            if (!f)
                continue;
            ++*threads;
            while (fgets(line, sizeof line, f)) {
                if (strncmp(line, "voluntary_ctxt_switches:", 24) == 0)
                    *vol += strtol(line + 24, NULL, 10);
                else if (strncmp(line, "nonvoluntary_ctxt_switches:", 27) == 0)
                    *nonvol += strtol(line + 27, NULL, 10);
            }
            fclose(f);
        }
        closedir(d);
    }
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = fopen(path, "r");
    if (f) {
        char buf[1024];
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        buf[n] = 0;
        fclose(f);
        char *p = strrchr(buf, ')');
        if (p) {
            /* Fields after the name: state(3) ... utime(14) stime(15). */
            long ut = 0, st = 0;
            int field = 2;
            for (char *tok = strtok(p + 1, " "); tok; tok = strtok(NULL, " ")) {
                ++field;
                if (field == 14)
                    ut = strtol(tok, NULL, 10);
                else if (field == 15) {
                    st = strtol(tok, NULL, 10);
                    break;
                }
            }
            *ticks = ut + st;
        }
    }
}

static void sleep_ms(double ms)
{
    struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

static int wait_child(double timeout_ms, int *status)
{
    const double end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        pid_t r = waitpid(child, status, WNOHANG);
        if (r == child)
            return 1;
        if (r < 0)
            return 1;
        sleep_ms(0.2);
    }
    return 0;
}

static void finish_child(void)
{
    int status;
    if (waitpid(child, &status, WNOHANG) == child)
        return;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
}

/* Reads what inotify has seen in the store's folder: the store renamed into
 * place or closed after writing, then its lock file removed. */
static void read_store_events(int ino, const char *storeName, const char *lockName, double at,
                              double *store_ms, double *unlock_ms)
{
    char buf[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
    ssize_t len;
    while ((len = read(ino, buf, sizeof buf)) > 0) {
        for (char *p = buf; p < buf + len;) {
            const struct inotify_event *ev = (const struct inotify_event *)p;
            if (ev->len && (ev->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) && !strcmp(ev->name, storeName) &&
                *store_ms < 0)
                *store_ms = at;
            if (ev->len && (ev->mask & IN_DELETE) && !strcmp(ev->name, lockName) && *store_ms >= 0 &&
                *unlock_ms < 0)
                *unlock_ms = at;
            p += sizeof *ev + ev->len;
        }
    }
}

static void usage(void)
{
    fprintf(stderr, "usage: xwatch [--count N] [--size WxH] [--full-paint] [--any-pid] [--shown] [--timeout "
                    "S] [--settle MS] "
                    "[--store PATH] [--then kill|term|idle:S|run:CMD] -- CMD [ARG...]\n");
    exit(1);
}

int main(int argc, char **argv)
{
    double timeout_s = 60, settle = 0;
    const char *then = "kill";
    const char *store = NULL;
    int i = 1;
    for (; i < argc; ++i) {
        if (!strcmp(argv[i], "--")) {
            ++i;
            break;
        } else if (!strcmp(argv[i], "--count") && i + 1 < argc)
            want = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--size") && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &want_w, &want_h) != 2)
                usage();
        } else if (!strcmp(argv[i], "--full-paint"))
            full_paint = 1;
        else if (!strcmp(argv[i], "--any-pid"))
            any_pid = 1;
        else if (!strcmp(argv[i], "--shown"))
            wait_shown = 1;
        else if (!strcmp(argv[i], "--timeout") && i + 1 < argc)
            timeout_s = atof(argv[++i]);
        else if (!strcmp(argv[i], "--settle") && i + 1 < argc)
            settle = atof(argv[++i]);
        else if (!strcmp(argv[i], "--store") && i + 1 < argc)
            store = argv[++i];
        else if (!strcmp(argv[i], "--then") && i + 1 < argc)
            then = argv[++i];
        else
            usage();
    }
    if (i >= argc)
        usage();

    int screen_no;
    c = xcb_connect(NULL, &screen_no);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xwatch: cannot connect to the X server\n");
        return 1;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int s = 0; s < screen_no; ++s)
        xcb_screen_next(&it);
    root = it.data->root;
    screen_w = it.data->width_in_pixels;
    screen_h = it.data->height_in_pixels;
    const xcb_query_extension_reply_t *dext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!dext || !dext->present) {
        fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
        return 1;
    }
    damage_event = dext->first_event + XCB_DAMAGE_NOTIFY;
    xcb_xfixes_query_version_reply_t *xv =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), NULL);
    free(xv);
    xcb_damage_query_version_reply_t *dv =
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL);
    free(dv);
    atom_pid = intern("_NET_WM_PID");
    atom_class = XCB_ATOM_WM_CLASS;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL)); /* the selection is in place */

    t0 = now_ms();
    child = fork();
    if (child < 0) {
        perror("xwatch: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[i], argv + i);
        fprintf(stderr, "xwatch: cannot run %s: %s\n", argv[i], strerror(errno));
        _exit(127);
    }

    const int fd = xcb_get_file_descriptor(c);
    const double deadline = t0 + timeout_s * 1e3;
    int ok = 0;
    double shown = 0;
    while (now_ms() < deadline) {
        xcb_flush(c);
        xcb_generic_event_t *e;
        while ((e = xcb_poll_for_event(c))) {
            handle(e, now_ms() - t0);
            free(e);
        }
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "xwatch: the X connection broke\n");
            break;
        }
        const int painted_all = counted_count() >= want && painted_count() >= want;
        if (painted_all && wait_shown && !shown && last_shown())
            shown = now_ms() - t0;
        if (painted_all && (!wait_shown || shown)) {
            ok = 1;
            break;
        }
        int status;
        if (!child_ended && waitpid(child, &status, WNOHANG) == child) {
            /* With --any-pid the windows may be another process's: one that
             * CMD handed its work to (a running program) and ended. */
            if (any_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                child_ended = 1;
            } else {
                fprintf(stderr, "xwatch: %s ended (status %d) before its windows were shown\n", argv[i],
                        status);
                printf("error=ended\n");
                return 1;
            }
        }
        struct pollfd p = {fd, POLLIN, 0};
        /* While the screen is awaited, it is looked at every millisecond. */
        poll(&p, 1, painted_all ? 1 : 50);
    }

    double viewable = 0, painted = 0, first_paint = 0;
    for (int k = 0; k < nwins; ++k) {
        if (!wins[k].counted)
            continue;
        if (wins[k].t_viewable > viewable)
            viewable = wins[k].t_viewable;
        if (wins[k].t_painted > painted)
            painted = wins[k].t_painted;
        if (wins[k].t_first_damage > first_paint)
            first_paint = wins[k].t_first_damage;
    }
    if (!ok) {
        fprintf(stderr, "xwatch: timed out: %d of %d windows viewable, %d painted%s\n", counted_count(), want,
                painted_count(), wait_shown ? ", the last not shown" : "");
        printf("error=timeout counted=%d painted=%d\n", counted_count(), painted_count());
        finish_child();
        return 2;
    }
    /* Keep draining events during the settle so the server never blocks on us. */
    const double settle_end = now_ms() + settle;
    while (now_ms() < settle_end) {
        xcb_generic_event_t *e;
        while ((e = xcb_poll_for_event(c)))
            free(e);
        sleep_ms(5);
    }
    const pid_t target = owner_pid();
    printf(
        "viewable_ms=%.3f painted_ms=%.3f first_paint_ms=%.3f windows=%d hwm_kb=%ld rss_kb=%ld anon_kb=%ld "
        "shmem_kb=%ld file_kb=%ld threads=%ld",
        viewable, painted, first_paint, counted_count(), status_kb(target, "VmHWM"),
        status_kb(target, "VmRSS"), status_kb(target, "RssAnon"), status_kb(target, "RssShmem"),
        status_kb(target, "RssFile"), status_kb(target, "Threads"));
    if (wait_shown)
        printf(" shown_ms=%.3f", shown);
    for (int k = 0; k < nwins; ++k)
        if (wins[k].counted) {
            printf(" geometry=%dx%d+%d+%d", wins[k].w, wins[k].h, wins[k].x, wins[k].y);
            break;
        }

    int rc = 0;
    if (!strcmp(then, "term")) {
        int status = 0, ino = -1;
        char *dircopy = NULL, *namecopy = NULL;
        const char *storeName = NULL;
        char lockName[4096] = "";
        if (store) {
            dircopy = strdup(store);
            namecopy = strdup(store);
            storeName = basename(namecopy);
            snprintf(lockName, sizeof lockName, "%s.lock", storeName);
            ino = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (ino < 0 ||
                inotify_add_watch(ino, dirname(dircopy), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE) < 0) {
                perror("xwatch: inotify");
                return 1;
            }
        }
        double store_ms = -1, unlock_ms = -1;
        const double t1 = now_ms();
        kill(target, SIGTERM);
        /* Until the owner has ended: our child, or (when CMD runs it under a
         * tracer) another process, which becomes a zombie of its parent. */
        const double end = t1 + 20000;
        int gone = 0;
        while (now_ms() < end) {
            if (ino >= 0 && unlock_ms < 0)
                read_store_events(ino, storeName, lockName, now_ms() - t1, &store_ms, &unlock_ms);
            if (target == child) {
                if (waitpid(child, &status, WNOHANG) == child) {
                    gone = 1;
                    break;
                }
            } else {
                char path[64], st[512];
                snprintf(path, sizeof path, "/proc/%d/stat", (int)target);
                FILE *f = fopen(path, "r");
                int zombie = 1;
                if (f) {
                    if (fgets(st, sizeof st, f)) {
                        char *p = strrchr(st, ')');
                        zombie = p && (p[2] == 'Z' || p[2] == 'X');
                    }
                    fclose(f);
                }
                if (zombie) {
                    gone = 1;
                    break;
                }
            }
            if (ino >= 0 && unlock_ms < 0) {
                /* Woken at once by the store's events. */
                struct pollfd pfd = {ino, POLLIN, 0};
                const struct timespec tick = {0, 100000};
                ppoll(&pfd, 1, &tick, NULL);
            } else {
                sleep_ms(0.1);
            }
        }
        const double t_gone = now_ms();
        if (target != child)
            gone = wait_child(20000, &status) && gone;
        if (ino >= 0 && unlock_ms < 0) /* in the very last moment before the exit was seen */
            read_store_events(ino, storeName, lockName, t_gone - t1, &store_ms, &unlock_ms);
        printf(" term_ms=%.3f", t_gone - t1);
        if (store)
            printf(" store_ms=%.3f unlock_ms=%.3f", store_ms, unlock_ms);
        printf(" exit=%d", gone ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) : -1);
        if (!gone)
            rc = 1;
        free(dircopy);
        free(namecopy);
    } else if (!strncmp(then, "idle:", 5)) {
        const double seconds = atof(then + 5);
        long v0, n0, k0, v1, n1, k1;
        int th0, th1;
        sample(target, &v0, &n0, &k0, &th0);
        const double ta = now_ms();
        /* Nothing happens here: xwatch itself sleeps, and the events it
         * selected are read only afterwards. */
        sleep_ms(seconds * 1e3);
        sample(target, &v1, &n1, &k1, &th1);
        const double tb = now_ms();
        printf(" idle_s=%.3f idle_vol=%ld idle_nonvol=%ld idle_ticks=%ld idle_threads=%d clk_tck=%ld"
               " before_vol=%ld before_nonvol=%ld before_ticks=%ld",
               (tb - ta) / 1e3, v1 - v0, n1 - n0, k1 - k0, th1, sysconf(_SC_CLK_TCK), v0, n0, k0);
    } else if (!strncmp(then, "run:", 4)) {
        char pidtext[32];
        snprintf(pidtext, sizeof pidtext, "%d", (int)target);
        size_t cap = 32 + (size_t)nwins * 12, len = 0;
        char *ids = malloc(cap), *geo = malloc(cap * 3);
        size_t glen = 0;
        ids[0] = geo[0] = 0;
        for (int k = 0; k < nwins; ++k)
            if (wins[k].counted) {
                len += (size_t)snprintf(ids + len, cap - len, "%s0x%x", len ? " " : "", wins[k].id);
                glen += (size_t)snprintf(geo + glen, cap * 3 - glen, "%s%d,%d,%d,%d", glen ? " " : "",
                                         wins[k].x, wins[k].y, wins[k].w, wins[k].h);
            }
        setenv("XW_PID", pidtext, 1);
        setenv("XW_WINDOWS", ids, 1);
        setenv("XW_GEOMETRY", geo, 1);
        printf("\n");
        fflush(stdout);
        int status = 0;
        pid_t helper = fork();
        if (helper == 0) {
            execl("/bin/sh", "sh", "-c", then + 4, (char *)NULL);
            _exit(127);
        }
        /* Drain our own events while the helper runs. */
        while (waitpid(helper, &status, WNOHANG) == 0) {
            xcb_generic_event_t *e;
            while ((e = xcb_poll_for_event(c)))
                free(e);
            sleep_ms(5);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            rc = 1;
        free(ids);
        free(geo);
    }
    printf("\n");
    fflush(stdout);
    finish_child();
    xcb_disconnect(c);
    return rc;
}
