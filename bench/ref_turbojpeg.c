/* ref_turbojpeg: the reference for opening a big picture.
 *
 *   ref_turbojpeg decode FILE [REPEATS]   in process, as "name median= min=
 *                                         max= n=": decode (file read + decode
 *                                         into new memory), copy (one copy into
 *                                         another new 32-bit buffer, what a
 *                                         window's backing store costs) and
 *                                         decode_warm (into memory in use)
 *   ref_turbojpeg show FILE               decode into a shared-memory image,
 *                                         show it in a window one pixel wider
 *                                         and taller than the picture and put
 *                                         it there once (MIT-SHM); stays until
 *                                         killed. Timed from outside by xwatch.
 *   ref_turbojpeg map WIDTH HEIGHT        no picture: what showing a window of
 *                                         that size costs the server and the
 *                                         compositor. Fills a pixmap of that
 *                                         size, prints "ready_ms=" once the
 *                                         server has filled it, then maps a window with
 *                                         it as its background and stays;
 *                                         xwatch's painted_ms less ready_ms is
 *                                         the time from the map to the paint.
 *
 * The decode is libjpeg-turbo's TurboJPEG API, tjDecompress2 into 32-bit BGRX
 * with the default (accurate) DCT and upsampling.
 */
#define _GNU_SOURCE
#include <turbojpeg.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static unsigned char *read_file(const char *path, unsigned long *size)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char *buf = malloc((size_t)n);
    if (buf && fread(buf, 1, (size_t)n, f) != (size_t)n) {
        free(buf);
        buf = NULL;
    }
    fclose(f);
    *size = (unsigned long)n;
    return buf;
}

static int cmp(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static void stat_line(const char *name, double *v, int n)
{
    qsort(v, (size_t)n, sizeof *v, cmp);
    const double med = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    printf("%s median=%.4f min=%.4f max=%.4f n=%d unit=ms\n", name, med, v[0], v[n - 1], n);
}

static int header(tjhandle tj, const unsigned char *jpeg, unsigned long size, int *w, int *h)
{
    int sub, cs;
    if (tjDecompressHeader3(tj, jpeg, size, w, h, &sub, &cs) != 0) {
        fprintf(stderr, "ref_turbojpeg: %s\n", tjGetErrorStr2(tj));
        return -1;
    }
    return 0;
}

static int decode_only(const char *path, int repeats)
{
    tjhandle tj = tjInitDecompress();
    double *dec = calloc((size_t)repeats, sizeof *dec), *cpy = calloc((size_t)repeats, sizeof *cpy);
    double *warm = calloc((size_t)repeats, sizeof *warm);
    int w = 0, h = 0;
    unsigned char *kept = NULL;
    for (int r = 0; r < repeats; ++r) {
        /* As a program opening the picture does: the file read, and the
         * picture decoded into memory not touched before. */
        const double t0 = now_ms();
        unsigned long size;
        unsigned char *jpeg = read_file(path, &size);
        if (!jpeg || header(tj, jpeg, size, &w, &h))
            return 1;
        unsigned char *out = malloc((size_t)w * h * 4);
        if (!out || tjDecompress2(tj, jpeg, size, out, w, w * 4, h, TJPF_BGRX, 0) != 0) {
            fprintf(stderr, "ref_turbojpeg: %s\n", tjGetErrorStr2(tj));
            return 1;
        }
        const double t1 = now_ms();
        /* One copy into another new 32-bit buffer: a window's backing store. */
        unsigned char *copy = malloc((size_t)w * h * 4);
        memcpy(copy, out, (size_t)w * h * 4);
        __asm__ volatile("" : : "r"(copy) : "memory"); /* the copy is used */
        const double t2 = now_ms();
        /* The decode alone, into the buffer already in memory. */
        if (!kept)
            kept = malloc((size_t)w * h * 4);
        memset(kept, 0, (size_t)w * h * 4);
        const double t3 = now_ms();
        tjDecompress2(tj, jpeg, size, kept, w, w * 4, h, TJPF_BGRX, 0);
        const double t4 = now_ms();
        dec[r] = t1 - t0;
        cpy[r] = t2 - t1;
        warm[r] = t4 - t3;
        free(copy);
        free(out);
        free(jpeg);
    }
    stat_line("decode", dec, repeats);
    stat_line("copy", cpy, repeats);
    stat_line("decode_warm", warm, repeats);
    printf("picture %dx%d\n", w, h);
    free(kept);
    tjDestroy(tj);
    return 0;
}

/* The connection and its default screen; NULL without an X server. */
static xcb_connection_t *connect_screen(xcb_screen_t **screen)
{
    int screen_no;
    xcb_connection_t *c = xcb_connect(NULL, &screen_no);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "ref_turbojpeg: no X server\n");
        return NULL;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int s = 0; s < screen_no; ++s)
        xcb_screen_next(&it);
    *screen = it.data;
    return c;
}

/* A top-level window of the size at 0,0, named as xwatch finds it, with
 * background (XCB_CW_BACK_PIXEL or XCB_CW_BACK_PIXMAP) value; mapped. */
static xcb_window_t open_window(xcb_connection_t *c, const xcb_screen_t *screen, int w, int h,
                                uint32_t background, uint32_t value)
{
    xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {value, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, (uint16_t)w, (uint16_t)h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, background | XCB_CW_EVENT_MASK,
                      values);
    const char cls[] = "ref_turbojpeg\0ref_turbojpeg";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls,
                        cls);
    xcb_intern_atom_reply_t *pa = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), NULL);
    const uint32_t pid = (uint32_t)getpid();
    if (pa)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, pa->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    free(pa);
    /* A window larger than the screen: request the position as given. */
    const uint32_t hints[18] = {1u | 2u | 8u, 0, 0, (uint32_t)w, (uint32_t)h};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, hints);
    xcb_map_window(c, win);
    xcb_flush(c);
    return win;
}

static int show(const char *path)
{
    const double t0 = now_ms();
    unsigned long size;
    unsigned char *jpeg = read_file(path, &size);
    tjhandle tj = tjInitDecompress();
    int w, h;
    if (!jpeg || header(tj, jpeg, size, &w, &h))
        return 1;

    xcb_screen_t *screen;
    xcb_connection_t *c = connect_screen(&screen);
    if (!c)
        return 1;

    /* Decode straight into the segment the server reads from. */
    const size_t bytes = (size_t)w * h * 4;
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0) {
        perror("ref_turbojpeg: shmget");
        return 1;
    }
    unsigned char *pixels = shmat(shmid, NULL, 0);
    shmctl(shmid, IPC_RMID, NULL);
    if (tjDecompress2(tj, jpeg, size, pixels, w, w * 4, h, TJPF_BGRX, 0) != 0) {
        fprintf(stderr, "ref_turbojpeg: %s\n", tjGetErrorStr2(tj));
        return 1;
    }
    free(jpeg);
    tjDestroy(tj);
    const double t1 = now_ms();

    xcb_shm_seg_t seg = xcb_generate_id(c);
    xcb_shm_attach(c, seg, (uint32_t)shmid, 0);
    const xcb_window_t win = open_window(c, screen, w + 1, h + 1, XCB_CW_BACK_PIXEL, screen->black_pixel);
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, NULL);
    xcb_flush(c);

    double t_put = 0;
    int shown = 0;
    xcb_generic_event_t *e;
    while ((e = xcb_wait_for_event(c))) {
        if ((e->response_type & 0x7f) == XCB_EXPOSE && !shown) {
            const double tp = now_ms();
            xcb_shm_put_image(c, win, gc, (uint16_t)w, (uint16_t)h, 0, 0, (uint16_t)w, (uint16_t)h, 0, 0,
                              screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, seg, 0);
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
            t_put = now_ms() - tp;
            shown = 1;
            fprintf(stderr, "ref_turbojpeg: decode %.1f ms, put %.1f ms, shown %.1f ms after start\n",
                    t1 - t0, t_put, now_ms() - t0);
        }
        free(e);
    }
    return 0;
}

static int map(int w, int h)
{
    const double t0 = now_ms();
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) {
        fprintf(stderr, "ref_turbojpeg: a size of 1 to 32767 pixels a side\n");
        return 1;
    }
    xcb_screen_t *screen;
    xcb_connection_t *c = connect_screen(&screen);
    if (!c)
        return 1;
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
    open_window(c, screen, w, h, XCB_CW_BACK_PIXMAP, pixmap);
    xcb_generic_event_t *e;
    while ((e = xcb_wait_for_event(c)))
        free(e);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && !strcmp(argv[1], "decode"))
        return decode_only(argv[2], argc > 3 ? atoi(argv[3]) : 5);
    if (argc >= 3 && !strcmp(argv[1], "show"))
        return show(argv[2]);
    if (argc == 4 && !strcmp(argv[1], "map"))
        return map(atoi(argv[2]), atoi(argv[3]));
    fprintf(stderr, "usage: ref_turbojpeg decode FILE [REPEATS] | show FILE | map WIDTH HEIGHT\n");
    return 1;
}
