// The pictures the X server shows as the posters' backgrounds. The pixmaps
// are sent in bands within the request limit, during decoding where
// possible, and shared by the windows that show the same picture.
#include "platform/BandSender.h"
#include "platform/PictureBands.h"
#include "platform/x11/X11Connection.h"

#include <QColor>
#include <QImage>
#include <QLoggingCategory>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace qv
{

namespace
{
// Logs how each picture was sent to the server; off unless
// QT_LOGGING_RULES="qv.x11.pictures.debug=true" turns it on.
Q_LOGGING_CATEGORY(lcPictures, "qv.x11.pictures", QtWarningMsg)

// The description of a visual, from the connection setup (no round trip).
const xcb_visualtype_t *visualType(xcb_connection_t *conn, xcb_visualid_t visualId)
{
    const xcb_setup_t *setup = xcb_get_setup(conn);
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem > 0;
             xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
                 xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == visualId)
                    return visual.data;
            }
        }
    }
    return nullptr;
}

// The window's visual and depth, as far as the server reports them.
WindowFormat windowFormat(xcb_connection_t *conn, xcb_window_t window)
{
    WindowFormat format;
    const auto geometryCookie = xcb_get_geometry(conn, window);
    const auto attributesCookie = xcb_get_window_attributes(conn, window);
    xcb_visualid_t visualId = 0;
    if (auto *geometry = xcb_get_geometry_reply(conn, geometryCookie, nullptr)) {
        format.depth = geometry->depth;
        std::free(geometry);
    }
    if (auto *attributes = xcb_get_window_attributes_reply(conn, attributesCookie, nullptr)) {
        visualId = attributes->visual;
        std::free(attributes);
    }
    format.visual = visualType(conn, visualId);
    return format;
}

// The size of a PutImage request without its pixels.
constexpr qsizetype PutImageHeaderBytes = 24;
// The most bytes of a picture painted for the server at a time.
constexpr qsizetype BandBytes = 4 * 1024 * 1024;
// X11's largest pixmap side.
constexpr int LargestPixmapSide = 32767;

bool fitsPixmap(QSize deviceSize)
{
    return !deviceSize.isEmpty() && deviceSize.width() <= LargestPixmapSide &&
           deviceSize.height() <= LargestPixmapSide;
}

// A new pixmap with a graphics context to fill it with.
struct PixmapToFill {
    xcb_connection_t *conn = nullptr;
    xcb_pixmap_t pixmap = 0;
    xcb_gcontext_t gc = 0;
    int depth = 0;
    // The most pixel bytes one request may carry.
    qsizetype bandBytes = 0;

    void put(const QRect &rect, const uchar *pixels) const
    {
        xcb_put_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(rect.width()),
                      static_cast<uint16_t>(rect.height()), static_cast<int16_t>(rect.x()),
                      static_cast<int16_t>(rect.y()), 0, static_cast<uint8_t>(depth),
                      static_cast<uint32_t>(qsizetype(rect.width()) * rect.height() * 4), pixels);
    }
};

// Creates a pixmap of the given depth and size for windows on drawable's
// screen; nothing when the server refuses it (out of memory).
std::optional<PixmapToFill> newPixmap(xcb_connection_t *conn, xcb_drawable_t drawable, int depth, QSize size)
{
    PixmapToFill target{conn, xcb_generate_id(conn), 0, depth, 0};
    const auto made =
        xcb_create_pixmap_checked(conn, static_cast<uint8_t>(depth), target.pixmap, drawable,
                                  static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()));
    if (xcb_generic_error_t *error = xcb_request_check(conn, made)) {
        std::free(error);
        return std::nullopt;
    }
    target.gc = xcb_generate_id(conn);
    xcb_create_gc(conn, target.gc, target.pixmap, 0, nullptr);
    // The server's limit is in four-byte units, also with BIG-REQUESTS.
    const qsizetype requestBytes = qsizetype(xcb_get_maximum_request_length(conn)) * 4 - PutImageHeaderBytes;
    target.bandBytes = std::min(requestBytes, BandBytes);
    return target;
}

// Whether the picture's rows can be sent to the server unchanged: pixel
// for pixel, in Qt's RGB32 layout (which the server accepts), with no
// padding between rows.
bool sentAsStored(const QImage &picture, qreal devicePixelRatio, QSize deviceSize)
{
    return devicePixelRatio == 1 && picture.format() == QImage::Format_RGB32 &&
           picture.bytesPerLine() == qsizetype(picture.width()) * 4 && picture.width() <= deviceSize.width();
}

// Fills the pixmap with the background around the area of the picture's
// rows, and returns the bands in which those rows are sent.
QList<QRect> fillAroundPicture(const PixmapToFill &target, QSize deviceSize, QSize picture,
                               const QColor &background)
{
    const QSize shown(picture.width(), std::min(picture.height(), deviceSize.height()));
    const uint32_t pixel = 0xff000000u | (background.rgb() & 0xffffffu);
    xcb_change_gc(target.conn, target.gc, XCB_GC_FOREGROUND, &pixel);
    std::array<xcb_rectangle_t, 2> around{};
    uint32_t count = 0;
    auto fill = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            around[count++] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                               static_cast<uint16_t>(h)};
    };
    fill(shown.width(), 0, deviceSize.width() - shown.width(), deviceSize.height());
    fill(0, shown.height(), shown.width(), deviceSize.height() - shown.height());
    if (count > 0)
        xcb_poly_fill_rectangle(target.conn, target.pixmap, target.gc, count, around.data());
    return pictureBands(shown, 4, target.bandBytes);
}

// A picture sent as its rows are decoded, into a pixmap at the window size
// the picture will give the window. The pixmap is kept for the window once
// every band is sent, and freed otherwise.
class UploadAhead final : public PictureUpload
{
public:
    using Keep = std::function<void(const PicturePixmapKey &, quint32 pixmap)>;
    using Format = std::function<WindowFormat()>;

    UploadAhead(xcb_connection_t *conn, xcb_window_t root, qreal devicePixelRatio, const QColor &background,
                std::function<QSize(QSize)> windowSizeFor, Format format, Keep keep)
        : m_conn(conn), m_root(root), m_ratio(devicePixelRatio), m_background(background),
          m_windowSizeFor(std::move(windowSizeFor)), m_format(std::move(format)), m_keep(std::move(keep))
    {
    }
    ~UploadAhead() override { finished(false); }

    void started(const QImage &picture) override
    {
        const QSize deviceSize = m_windowSizeFor(picture.size());
        if (m_sender || !fitsPixmap(deviceSize) || !sentAsStored(picture, m_ratio, deviceSize))
            return;
        const WindowFormat format = m_format();
        if (!takesRgb32(m_conn, format))
            return;
        const std::optional<PixmapToFill> target = newPixmap(m_conn, m_root, format.depth, deviceSize);
        if (!target)
            return;
        m_target = *target;
        m_key = {picture.cacheKey(), deviceSize, m_ratio, m_background.rgb(), format.depth};
        const uchar *const bits = picture.constBits();
        const qsizetype bytesPerLine = picture.bytesPerLine();
        try {
            QList<QRect> bands = fillAroundPicture(m_target, deviceSize, picture.size(), m_background);
            m_sender.emplace(std::move(bands), [target = m_target, bits, bytesPerLine](const QRect &band) {
                target.put(band, bits + qsizetype(band.y()) * bytesPerLine + qsizetype(band.x()) * 4);
            });
        } catch (...) {
            // No thread or memory available: the picture is sent when it
            // is shown instead.
            xcb_free_gc(m_conn, m_target.gc);
            xcb_free_pixmap(m_conn, m_target.pixmap);
        }
    }

    void rowsDecoded(int rows) override
    {
        if (m_sender)
            m_sender->rowsDecoded(rows);
    }

    void finished(bool whole) override
    {
        if (!m_sender)
            return;
        const bool sent = m_sender->finish() && whole;
        m_sender.reset();
        xcb_free_gc(m_conn, m_target.gc);
        if (sent)
            m_keep(m_key, m_target.pixmap);
        else
            xcb_free_pixmap(m_conn, m_target.pixmap);
        xcb_flush(m_conn);
    }

private:
    xcb_connection_t *const m_conn;
    const xcb_window_t m_root;
    const qreal m_ratio;
    const QColor m_background;
    const std::function<QSize(QSize)> m_windowSizeFor;
    const Format m_format;
    const Keep m_keep;
    PixmapToFill m_target;
    PicturePixmapKey m_key;
    std::optional<BandSender> m_sender;
};
} // namespace

// The root window's format, from the connection setup (no round trip).
WindowFormat rootFormat(xcb_connection_t *conn, xcb_window_t root)
{
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(conn)); screen.rem > 0;
         xcb_screen_next(&screen)) {
        if (screen.data->root == root)
            return {screen.data->root_depth, visualType(conn, screen.data->root_visual)};
    }
    return {};
}

// Whether the server stores a window of this format's pixels in the layout
// of Qt's RGB32: 32 bits per pixel, 8 bits each of red, green and blue at
// Qt's positions, in the program's byte order.
bool takesRgb32(xcb_connection_t *conn, const WindowFormat &format)
{
    if ((format.depth != 24 && format.depth != 32) || !format.visual)
        return false;
    const xcb_visualtype_t &visual = *format.visual;
    if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR || visual.red_mask != 0xff0000u ||
        visual.green_mask != 0xff00u || visual.blue_mask != 0xffu)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(conn);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == format.depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    return false;
}

void X11WindowSystem::forgetWhenDestroyed(QWidget *window)
{
    if (m_x->shown.contains(window) || m_x->sentAhead.contains(window) || m_x->painted.contains(window))
        return;
    connect(window, &QObject::destroyed, this, [this, window] {
        m_x->forgetPainted(window);
        m_x->shown.remove(window);
        m_x->pixmaps.release(window);
        m_x->freeSentAhead(window);
        m_x->flush();
    });
}

bool X11WindowSystem::showPicture(QWidget *window, const QImage &picture, const QColor &background)
{
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (!m_x->conn || id == 0) {
        m_x->pixmaps.release(window);
        return false;
    }
    forgetWhenDestroyed(window);
    // A window that shows a whole picture is no longer painted in parts.
    if (!picture.isNull())
        m_x->forgetPainted(window);
    Connection::Shown &shown = m_x->shown[window];
    // When Qt recreates the native window it is a new X window, so query
    // its format and set its background again.
    if (shown.id != id)
        shown = {id, windowFormat(m_x->conn, id), 0, {}};
    // A pixmap sent during decoding is used for this picture or freed.
    Connection::SentAhead sent = m_x->sentAhead.take(window);
    const qreal ratio = window->devicePixelRatio();
    const QSize deviceSize(qRound(window->width() * ratio), qRound(window->height() * ratio));
    quint32 pixmap = 0;
    if (!picture.isNull() && fitsPixmap(deviceSize) && takesRgb32(m_x->conn, shown.format)) {
        const int depth = shown.format.depth;
        const PicturePixmapKey key{picture.cacheKey(), deviceSize, ratio, background.rgb(), depth};
        pixmap = m_x->pixmaps.show(window, key, [&]() -> quint32 {
            if (sent.pixmap != 0 && sent.key == key) {
                qCDebug(lcPictures) << "shows the picture sent while it was decoded";
                return std::exchange(sent.pixmap, quint32(0));
            }
            return uploadPicture(id, depth, deviceSize, picture, ratio, background);
        });
    } else {
        m_x->pixmaps.release(window);
    }
    if (sent.pixmap != 0)
        xcb_free_pixmap(m_x->conn, sent.pixmap);
    // For the same picture at the same size, the server already shows it.
    if (pixmap != shown.background) {
        setBackgroundPixmap(id, pixmap);
        shown.background = pixmap;
    }
    shown.deviceSize = deviceSize;
    // A window manager waiting for the window at this size may now show it.
    m_x->answerSync(id);
    return pixmap != 0;
}

std::unique_ptr<PictureUpload> X11WindowSystem::startPictureUpload(QWidget *window, const QColor &background,
                                                                   std::function<QSize(QSize)> windowSizeFor)
{
    if (!m_x->conn)
        return nullptr;
    // Make a round trip only when the format is not known yet: the server
    // may be busy with a compositor's painting.
    auto format = [this, window] {
        const std::optional<WindowFormat> known = knownFormat(window);
        return known ? *known : windowFormat(m_x->conn, static_cast<xcb_window_t>(window->internalWinId()));
    };
    auto keep = [this, window](const PicturePixmapKey &key, quint32 pixmap) {
        forgetWhenDestroyed(window);
        m_x->freeSentAhead(window);
        m_x->sentAhead.insert(window, {key, pixmap});
    };
    return std::make_unique<UploadAhead>(m_x->conn, m_x->root, window->devicePixelRatio(), background,
                                         std::move(windowSizeFor), std::move(format), std::move(keep));
}

int X11WindowSystem::rgb32Depth(QWidget *window)
{
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    Connection::Shown &shown = m_x->shown[window];
    if (shown.id != id)
        shown = {id, windowFormat(m_x->conn, id), 0, {}};
    return takesRgb32(m_x->conn, shown.format) ? shown.format.depth : 0;
}

std::optional<WindowFormat> X11WindowSystem::knownFormat(const QWidget *window) const
{
    // The pixmap has the window's depth, or before the native window is
    // created the root's, which Qt uses for windows without an alpha
    // channel.
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (id == 0)
        return rootFormat(m_x->conn, m_x->root);
    const auto shown = m_x->shown.constFind(window);
    if (shown != m_x->shown.constEnd() && shown->id == id)
        return shown->format;
    return std::nullopt;
}

qint64 X11WindowSystem::shownPictureBytes() const
{
    qint64 bytes = m_x->pixmaps.heldBytes();
    for (const Connection::SentAhead &sent : std::as_const(m_x->sentAhead))
        bytes += pixmapBytes(sent.key);
    return bytes;
}

bool X11WindowSystem::holdsPicture(const QWidget *window, const QImage &picture, const QColor &background,
                                   QSize windowSize) const
{
    if (!m_x->conn || picture.isNull())
        return false;
    // Assume the root's format for a window whose format is not known yet,
    // as most windows have it.
    const WindowFormat format = knownFormat(window).value_or(rootFormat(m_x->conn, m_x->root));
    const qreal ratio = window->devicePixelRatio();
    const QSize deviceSize(qRound(windowSize.width() * ratio), qRound(windowSize.height() * ratio));
    return m_x->pixmaps.holds({picture.cacheKey(), deviceSize, ratio, background.rgb(), format.depth});
}

quint32 X11WindowSystem::uploadPicture(quint32 window, int depth, QSize deviceSize, const QImage &picture,
                                       qreal devicePixelRatio, const QColor &background)
{
    const std::optional<PixmapToFill> target = newPixmap(m_x->conn, window, depth, deviceSize);
    if (!target)
        return 0;
    if (sentAsStored(picture, devicePixelRatio, deviceSize)) {
        // The server fills the background around the picture's rows; the
        // rows are sent as stored.
        for (const QRect &rect : fillAroundPicture(*target, deviceSize, picture.size(), background))
            target->put(rect, picture.constScanLine(rect.y()) + qsizetype(rect.x()) * 4);
    } else {
        // Scaled, or with transparent parts: paint a band at a time as Qt
        // paints the window.
        QImage band;
        for (const QRect &rect : pictureBands(deviceSize, 4, target->bandBytes)) {
            if (band.size() != rect.size())
                band = QImage(rect.size(), QImage::Format_RGB32);
            paintPictureBand(band, rect.topLeft(), picture, devicePixelRatio, background);
            target->put(rect, band.constBits());
        }
    }
    xcb_free_gc(m_x->conn, target->gc);
    return target->pixmap;
}

void X11WindowSystem::setBackgroundPixmap(quint32 window, quint32 pixmap)
{
    // Without a pixmap, restore the background of a window Qt created:
    // none, since Qt paints everything.
    const uint32_t value = pixmap != 0 ? pixmap : uint32_t(XCB_BACK_PIXMAP_NONE);
    xcb_change_window_attributes(m_x->conn, window, XCB_CW_BACK_PIXMAP, &value);
    // Repaint what is already shown from the new background.
    if (pixmap != 0)
        xcb_clear_area(m_x->conn, 0, window, 0, 0, 0, 0);
    m_x->flush();
}

} // namespace qv
