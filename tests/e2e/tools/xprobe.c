/*
 * xprobe: small X queries for the end-to-end tests that the standard X tools
 * cannot answer (or answer only as text meant for people).
 *
 *   xprobe shape WIN        bounding-shape rectangles of WIN, "x y w h" per line
 *   xprobe shape-input WIN  input-shape rectangles of WIN, "x y w h" per line
 *   xprobe pixel X Y        the root window's pixel at X,Y as "R G B" (0-255);
 *                           under a compositor this is what the user sees
 *   xprobe owner SELECTION  owner window of SELECTION as 0x..., 0x0 if none
 *   xprobe move-frame WIN X Y
 *                           moves the window that holds WIN on the root (the
 *                           window manager's frame, or WIN itself) so that
 *                           WIN's top left corner is at X,Y, as a window
 *                           manager that does not notify the client would: the
 *                           window manager is not asked, and WIN gets no
 *                           ConfigureNotify, real or synthetic
 *   xprobe ping WIN         sends WIN's owner _NET_WM_PING and waits (at most
 *                           10 s) for the answer on the root: the owner has
 *                           then handled every event it was sent before
 *   xprobe sync WIN [MS]    does what a window manager that waits for a
 *                           window's frame (KWin) does: sends WIN's owner a
 *                           _NET_WM_SYNC_REQUEST with the next value of WIN's
 *                           _NET_WM_SYNC_REQUEST_COUNTER, then a synthetic
 *                           ConfigureNotify and an Expose, and waits (at most
 *                           MS, 1500 by default) for the counter to reach the
 *                           value; prints how long that took ("answered in N
 *                           ms"). Fails when WIN does not list the protocol in
 *                           WM_PROTOCOLS, has no counter, or is not answered
 *
 * Rectangles are relative to the window's origin, in the order the server
 * returns them. WIN may be given in decimal or as 0x... hex.
 * Exit status: 0 success, 1 X failure (no display, bad window, ...), 2 usage.
 */

#define _POSIX_C_SOURCE 200809L /* clock_gettime, poll, getpid */

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <xcb/shape.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

enum { EXIT_X_FAILURE = 1, EXIT_USAGE = 2 };

static const char *const usage_text = "usage: xprobe shape WIN\n"
                                      "       xprobe shape-input WIN\n"
                                      "       xprobe pixel X Y\n"
                                      "       xprobe owner SELECTION\n"
                                      "       xprobe move-frame WIN X Y\n"
                                      "       xprobe ping WIN\n"
                                      "       xprobe sync WIN [MS]\n";

static int usage(void)
{
    fputs(usage_text, stderr);
    return EXIT_USAGE;
}

/* Parses a whole unsigned number (decimal or 0x hex) that fits in max. */
static int parse_number(const char *text, unsigned long max, unsigned long *out)
{
    char *end = NULL;
    if (text[0] == '\0' || text[0] == '-')
        return 0;
    errno = 0;
    unsigned long value = strtoul(text, &end, 0);
    if (errno != 0 || *end != '\0' || value > max)
        return 0;
    *out = value;
    return 1;
}

/* Parses a whole signed number that fits in a window's coordinate. */
static int parse_coordinate(const char *text, long *out)
{
    char *end = NULL;
    if (text[0] == '\0')
        return 0;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT16_MIN || value > INT16_MAX)
        return 0;
    *out = value;
    return 1;
}

static int report_x_error(const char *what, xcb_generic_error_t *error)
{
    if (error != NULL) {
        fprintf(stderr, "xprobe: %s failed: X error %u (major %u, minor %u, resource 0x%x)\n", what,
                (unsigned)error->error_code, (unsigned)error->major_code, (unsigned)error->minor_code,
                (unsigned)error->resource_id);
        free(error);
    } else {
        fprintf(stderr, "xprobe: %s failed: no reply from the X server\n", what);
    }
    return EXIT_X_FAILURE;
}

static int print_shape(xcb_connection_t *conn, xcb_window_t window, xcb_shape_kind_t kind)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn, &xcb_shape_id);
    if (ext == NULL || !ext->present) {
        fputs("xprobe: the X server has no SHAPE extension\n", stderr);
        return EXIT_X_FAILURE;
    }

    xcb_generic_error_t *error = NULL;
    xcb_shape_get_rectangles_reply_t *reply =
        xcb_shape_get_rectangles_reply(conn, xcb_shape_get_rectangles(conn, window, kind), &error);
    if (reply == NULL)
        return report_x_error("ShapeGetRectangles", error);

    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
    int count = xcb_shape_get_rectangles_rectangles_length(reply);
    for (int i = 0; i < count; ++i)
        printf("%d %d %u %u\n", rects[i].x, rects[i].y, (unsigned)rects[i].width, (unsigned)rects[i].height);
    free(reply);
    return EXIT_SUCCESS;
}

static const xcb_visualtype_t *find_visual(const xcb_screen_t *screen, xcb_visualid_t id)
{
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
             xcb_visualtype_next(&v)) {
            if (v.data->visual_id == id)
                return v.data;
        }
    }
    return NULL;
}

static int bits_per_pixel(const xcb_setup_t *setup, uint8_t depth)
{
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth)
            return f.data->bits_per_pixel;
    }
    return 0;
}

/* Scales the channel selected by mask in pixel to 0..255. */
static unsigned channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    unsigned shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    uint64_t max = mask >> shift;
    uint64_t value = (pixel & mask) >> shift;
    return (unsigned)((value * 255u + max / 2u) / max);
}

static int print_pixel(xcb_connection_t *conn, const xcb_screen_t *screen, unsigned long x, unsigned long y)
{
    if (x >= screen->width_in_pixels || y >= screen->height_in_pixels) {
        fprintf(stderr, "xprobe: %lu,%lu is outside the %ux%u screen\n", x, y,
                (unsigned)screen->width_in_pixels, (unsigned)screen->height_in_pixels);
        return EXIT_USAGE;
    }

    xcb_generic_error_t *error = NULL;
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(conn,
                            xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, (int16_t)x,
                                          (int16_t)y, 1, 1, UINT32_MAX),
                            &error);
    if (reply == NULL)
        return report_x_error("GetImage", error);

    const xcb_setup_t *setup = xcb_get_setup(conn);
    const xcb_visualtype_t *visual = find_visual(screen, reply->visual);
    int bpp = bits_per_pixel(setup, reply->depth);
    int length = xcb_get_image_data_length(reply);
    int status = EXIT_SUCCESS;

    if (visual == NULL ||
        (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)) {
        fputs("xprobe: the root visual is not TrueColor or DirectColor\n", stderr);
        status = EXIT_X_FAILURE;
    } else if (bpp < 8 || bpp > 32 || bpp % 8 != 0 || length < bpp / 8) {
        fprintf(stderr, "xprobe: unsupported image layout (%d bits per pixel, %d bytes)\n", bpp, length);
        status = EXIT_X_FAILURE;
    } else {
        const uint8_t *data = xcb_get_image_data(reply);
        int bytes = bpp / 8;
        uint32_t pixel = 0;
        for (int i = 0; i < bytes; ++i) {
            int index = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST ? bytes - 1 - i : i;
            pixel = (pixel << 8) | data[index];
        }
        printf("%u %u %u\n", channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
               channel(pixel, visual->blue_mask));
    }
    free(reply);
    return status;
}

static int print_owner(xcb_connection_t *conn, const char *selection)
{
    xcb_generic_error_t *error = NULL;
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 1, (uint16_t)strlen(selection), selection), &error);
    if (atom == NULL)
        return report_x_error("InternAtom", error);
    xcb_atom_t name = atom->atom;
    free(atom);

    /* An atom nobody has interned cannot name an owned selection. */
    if (name == XCB_ATOM_NONE) {
        puts("0x0");
        return EXIT_SUCCESS;
    }

    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, name), &error);
    if (owner == NULL)
        return report_x_error("GetSelectionOwner", error);
    printf("0x%x\n", (unsigned)owner->owner);
    free(owner);
    return EXIT_SUCCESS;
}

/* The child of the root that contains window: window itself, or the frame a window manager put it in. */
static int top_level(xcb_connection_t *conn, xcb_window_t root, xcb_window_t window, xcb_window_t *out)
{
    for (;;) {
        xcb_generic_error_t *error = NULL;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, window), &error);
        if (tree == NULL)
            return report_x_error("QueryTree", error);
        xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) {
            *out = window;
            return EXIT_SUCCESS;
        }
        window = parent;
    }
}

static int move_frame(xcb_connection_t *conn, const xcb_screen_t *screen, xcb_window_t window, long x, long y)
{
    xcb_window_t frame = 0;
    int status = top_level(conn, screen->root, window, &frame);
    if (status != EXIT_SUCCESS)
        return status;

    /* Where WIN is inside its frame. */
    xcb_generic_error_t *error = NULL;
    xcb_translate_coordinates_reply_t *inside =
        xcb_translate_coordinates_reply(conn, xcb_translate_coordinates(conn, window, frame, 0, 0), &error);
    if (inside == NULL)
        return report_x_error("TranslateCoordinates", error);
    const int32_t dx = inside->dst_x, dy = inside->dst_y;
    free(inside);

    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, frame), &error);
    if (attributes == NULL)
        return report_x_error("GetWindowAttributes", error);
    const uint32_t redirect = attributes->override_redirect;
    free(attributes);

    /* Override-redirect for the move, so that the window manager is not
       asked: a move of the frame itself sends the client no event. */
    const uint32_t on = 1;
    const int32_t place[2] = {(int32_t)(x - dx), (int32_t)(y - dy)};
    xcb_void_cookie_t cookies[3] = {
        xcb_change_window_attributes_checked(conn, frame, XCB_CW_OVERRIDE_REDIRECT, &on),
        xcb_configure_window_checked(conn, frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place),
        xcb_change_window_attributes_checked(conn, frame, XCB_CW_OVERRIDE_REDIRECT, &redirect),
    };
    static const char *const names[3] = {"ChangeWindowAttributes", "ConfigureWindow",
                                         "ChangeWindowAttributes"};
    for (int i = 0; i < 3; ++i) {
        error = xcb_request_check(conn, cookies[i]);
        if (error != NULL) {
            status = report_x_error(names[i], error);
            break;
        }
    }
    return status;
}

static xcb_atom_t intern(xcb_connection_t *conn, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t atom = reply != NULL ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

static long long now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static int ping(xcb_connection_t *conn, const xcb_screen_t *screen, xcb_window_t window)
{
    const xcb_atom_t protocols = intern(conn, "WM_PROTOCOLS");
    const xcb_atom_t net_wm_ping = intern(conn, "_NET_WM_PING");
    if (protocols == XCB_ATOM_NONE || net_wm_ping == XCB_ATOM_NONE) {
        fputs("xprobe: cannot intern WM_PROTOCOLS and _NET_WM_PING\n", stderr);
        return EXIT_X_FAILURE;
    }
    /* The answer is sent to the root with StructureNotify and SubstructureRedirect
       (some clients send SubstructureNotify): listen to both notifications.
       The root's event mask of this connection is its own, so this does not
       touch the window manager's. */
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t *error = xcb_request_check(
        conn, xcb_change_window_attributes_checked(conn, screen->root, XCB_CW_EVENT_MASK, &mask));
    if (error != NULL)
        return report_x_error("ChangeWindowAttributes", error);

    /* A stamp of this ping only, so that an earlier ping's answer is not taken for it. */
    const uint32_t stamp = (uint32_t)now_ms() ^ ((uint32_t)getpid() << 16);
    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = net_wm_ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    error = xcb_request_check(
        conn, xcb_send_event_checked(conn, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char *)&message));
    if (error != NULL)
        return report_x_error("SendEvent", error);

    const long long deadline = now_ms() + 10000;
    for (;;) {
        xcb_generic_event_t *event;
        while ((event = xcb_poll_for_event(conn)) != NULL) {
            int answered = 0;
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t *reply = (const xcb_client_message_event_t *)event;
                answered = reply->type == protocols && reply->format == 32 &&
                           reply->data.data32[0] == net_wm_ping && reply->data.data32[1] == stamp &&
                           reply->data.data32[2] == window;
            }
            free(event);
            if (answered)
                return EXIT_SUCCESS;
        }
        if (xcb_connection_has_error(conn)) {
            fputs("xprobe: the X connection broke while waiting for the ping's answer\n", stderr);
            return EXIT_X_FAILURE;
        }
        const long long left = deadline - now_ms();
        if (left <= 0) {
            fprintf(stderr, "xprobe: 0x%x did not answer _NET_WM_PING within 10 s\n", (unsigned)window);
            return EXIT_X_FAILURE;
        }
        struct pollfd fd = {.fd = xcb_get_file_descriptor(conn), .events = POLLIN};
        poll(&fd, 1, (int)left);
    }
}

/* A property's 32-bit items, or NULL (with *count 0) when it is not set as that type. */
static xcb_get_property_reply_t *property32(xcb_connection_t *conn, xcb_window_t window, xcb_atom_t name,
                                            xcb_atom_t type, const uint32_t **items, int *count)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(conn, xcb_get_property(conn, 0, window, name, type, 0, 64), NULL);
    *items = NULL;
    *count = 0;
    if (reply == NULL || reply->type != type || reply->format != 32) {
        free(reply);
        return NULL;
    }
    *items = xcb_get_property_value(reply);
    *count = xcb_get_property_value_length(reply) / 4;
    return reply;
}

/* The server's time now: the stamp of a property change on a window of our own. */
static xcb_timestamp_t server_time(xcb_connection_t *conn, const xcb_screen_t *screen)
{
    const xcb_window_t stamp = xcb_generate_id(conn);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, stamp, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(conn, XCB_PROP_MODE_APPEND, stamp, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(conn);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    xcb_generic_event_t *event;
    while (time == XCB_CURRENT_TIME && (event = xcb_wait_for_event(conn)) != NULL) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = ((const xcb_property_notify_event_t *)event)->time;
        free(event);
    }
    xcb_destroy_window(conn, stamp);
    return time;
}

static int64_t counter_value(xcb_connection_t *conn, xcb_sync_counter_t counter, int *ok)
{
    xcb_sync_query_counter_reply_t *reply =
        xcb_sync_query_counter_reply(conn, xcb_sync_query_counter(conn, counter), NULL);
    *ok = reply != NULL;
    const int64_t value =
        reply != NULL ? (int64_t)reply->counter_value.hi * 4294967296LL + reply->counter_value.lo : 0;
    free(reply);
    return value;
}

static int sync_request(xcb_connection_t *conn, const xcb_screen_t *screen, xcb_window_t window,
                        long bound_ms)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn, &xcb_sync_id);
    if (ext == NULL || !ext->present) {
        fputs("xprobe: the X server has no SYNC extension\n", stderr);
        return EXIT_X_FAILURE;
    }
    free(xcb_sync_initialize_reply(conn, xcb_sync_initialize(conn, 3, 1), NULL));
    const xcb_atom_t protocols = intern(conn, "WM_PROTOCOLS");
    const xcb_atom_t sync = intern(conn, "_NET_WM_SYNC_REQUEST");
    const xcb_atom_t counter_name = intern(conn, "_NET_WM_SYNC_REQUEST_COUNTER");

    /* What a window manager reads before it sends the request. */
    const uint32_t *items;
    int count;
    xcb_get_property_reply_t *listed = property32(conn, window, protocols, XCB_ATOM_ATOM, &items, &count);
    int lists_sync = 0;
    for (int i = 0; i < count; ++i)
        lists_sync |= items[i] == sync;
    free(listed);
    if (!lists_sync) {
        fprintf(stderr, "xprobe: 0x%x does not list _NET_WM_SYNC_REQUEST in WM_PROTOCOLS\n",
                (unsigned)window);
        return EXIT_X_FAILURE;
    }
    xcb_get_property_reply_t *named =
        property32(conn, window, counter_name, XCB_ATOM_CARDINAL, &items, &count);
    const xcb_sync_counter_t counter = count > 0 ? items[0] : 0;
    free(named);
    int ok = 0;
    const int64_t before = counter != 0 ? counter_value(conn, counter, &ok) : 0;
    if (!ok) {
        fprintf(stderr, "xprobe: 0x%x has no _NET_WM_SYNC_REQUEST_COUNTER to read\n", (unsigned)window);
        return EXIT_X_FAILURE;
    }
    const int64_t wanted = before + 1;

    /* The window's position and size, for the configure. */
    xcb_generic_error_t *error = NULL;
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, window), &error);
    if (geometry == NULL)
        return report_x_error("GetGeometry", error);
    xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
        conn, xcb_translate_coordinates(conn, window, screen->root, 0, 0), &error);
    if (place == NULL) {
        free(geometry);
        return report_x_error("TranslateCoordinates", error);
    }

    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = sync;
    message.data.data32[1] = server_time(conn, screen);
    message.data.data32[2] = (uint32_t)((uint64_t)wanted & 0xffffffffu);
    message.data.data32[3] = (uint32_t)((uint64_t)wanted >> 32);

    xcb_configure_notify_event_t configure;
    memset(&configure, 0, sizeof configure);
    configure.response_type = XCB_CONFIGURE_NOTIFY;
    configure.event = window;
    configure.window = window;
    configure.x = place->dst_x;
    configure.y = place->dst_y;
    configure.width = geometry->width;
    configure.height = geometry->height;

    xcb_expose_event_t expose;
    memset(&expose, 0, sizeof expose);
    expose.response_type = XCB_EXPOSE;
    expose.window = window;
    expose.width = geometry->width;
    expose.height = geometry->height;
    free(geometry);
    free(place);

    const long long start = now_ms();
    xcb_send_event(conn, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char *)&message);
    xcb_send_event(conn, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, (const char *)&configure);
    xcb_send_event(conn, 0, window, XCB_EVENT_MASK_EXPOSURE, (const char *)&expose);
    for (;;) {
        const int64_t now = counter_value(conn, counter, &ok);
        const long long spent = now_ms() - start;
        if (!ok) {
            fprintf(stderr, "xprobe: the counter of 0x%x was destroyed\n", (unsigned)window);
            return EXIT_X_FAILURE;
        }
        if (now >= wanted) {
            printf("answered in %lld ms\n", spent);
            return EXIT_SUCCESS;
        }
        if (spent > bound_ms) {
            fprintf(
                stderr,
                "xprobe: 0x%x did not answer _NET_WM_SYNC_REQUEST within %ld ms (counter %lld, asked %lld)\n",
                (unsigned)window, bound_ms, (long long)now, (long long)wanted);
            return EXIT_X_FAILURE;
        }
        const struct timespec pause = {0, 1000000};
        nanosleep(&pause, NULL);
    }
}

/* What the command line asks for, checked before any connection is made. */
struct request {
    enum { SHAPE, PIXEL, OWNER, MOVE_FRAME, PING, SYNC } what;
    xcb_shape_kind_t kind;
    unsigned long a, b;
    long x, y;
    const char *selection;
};

static int parse_request(int argc, char **argv, struct request *req)
{
    if (argc < 2)
        return 0;
    const char *command = argv[1];
    memset(req, 0, sizeof *req);

    if ((strcmp(command, "shape") == 0 || strcmp(command, "shape-input") == 0) && argc == 3) {
        req->what = SHAPE;
        req->kind = strcmp(command, "shape") == 0 ? XCB_SHAPE_SK_BOUNDING : XCB_SHAPE_SK_INPUT;
        if (parse_number(argv[2], UINT32_MAX, &req->a))
            return 1;
        fprintf(stderr, "xprobe: not a window id: %s\n", argv[2]);
        return 0;
    }
    if (strcmp(command, "pixel") == 0 && argc == 4) {
        req->what = PIXEL;
        if (parse_number(argv[2], INT16_MAX, &req->a) && parse_number(argv[3], INT16_MAX, &req->b))
            return 1;
        fprintf(stderr, "xprobe: not a position: %s %s\n", argv[2], argv[3]);
        return 0;
    }
    if (strcmp(command, "move-frame") == 0 && argc == 5) {
        req->what = MOVE_FRAME;
        if (!parse_number(argv[2], UINT32_MAX, &req->a)) {
            fprintf(stderr, "xprobe: not a window id: %s\n", argv[2]);
            return 0;
        }
        if (parse_coordinate(argv[3], &req->x) && parse_coordinate(argv[4], &req->y))
            return 1;
        fprintf(stderr, "xprobe: not a position: %s %s\n", argv[3], argv[4]);
        return 0;
    }
    if (strcmp(command, "ping") == 0 && argc == 3) {
        req->what = PING;
        if (parse_number(argv[2], UINT32_MAX, &req->a))
            return 1;
        fprintf(stderr, "xprobe: not a window id: %s\n", argv[2]);
        return 0;
    }
    if (strcmp(command, "sync") == 0 && (argc == 3 || argc == 4)) {
        req->what = SYNC;
        req->b = 1500;
        if (!parse_number(argv[2], UINT32_MAX, &req->a)) {
            fprintf(stderr, "xprobe: not a window id: %s\n", argv[2]);
            return 0;
        }
        if (argc == 3 || parse_number(argv[3], 600000, &req->b))
            return 1;
        fprintf(stderr, "xprobe: not a number of milliseconds: %s\n", argv[3]);
        return 0;
    }
    if (strcmp(command, "owner") == 0 && argc == 3 && argv[2][0] != '\0') {
        req->what = OWNER;
        req->selection = argv[2];
        return 1;
    }
    return 0;
}

static int run(xcb_connection_t *conn, const xcb_screen_t *screen, const struct request *req)
{
    switch (req->what) {
    case SHAPE:
        return print_shape(conn, (xcb_window_t)req->a, req->kind);
    case PIXEL:
        return print_pixel(conn, screen, req->a, req->b);
    case OWNER:
        return print_owner(conn, req->selection);
    case MOVE_FRAME:
        return move_frame(conn, screen, (xcb_window_t)req->a, req->x, req->y);
    case PING:
        return ping(conn, screen, (xcb_window_t)req->a);
    case SYNC:
        return sync_request(conn, screen, (xcb_window_t)req->a, (long)req->b);
    }
    return EXIT_USAGE;
}

int main(int argc, char **argv)
{
    struct request req;
    if (!parse_request(argc, argv, &req))
        return usage();

    int screen_number = 0;
    xcb_connection_t *conn = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(conn)) {
        const char *display = getenv("DISPLAY");
        fprintf(stderr, "xprobe: cannot open display %s\n", display != NULL ? display : "(unset)");
        xcb_disconnect(conn);
        return EXIT_X_FAILURE;
    }

    const xcb_screen_t *screen = NULL;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screen_number) {
            screen = it.data;
            break;
        }
    }

    int status = EXIT_X_FAILURE;
    if (screen == NULL)
        fprintf(stderr, "xprobe: no screen %d on this display\n", screen_number);
    else
        status = run(conn, screen, &req);

    if (status == EXIT_SUCCESS && fflush(stdout) != 0) {
        perror("xprobe: writing the answer");
        status = EXIT_X_FAILURE;
    }
    xcb_disconnect(conn);
    return status;
}
