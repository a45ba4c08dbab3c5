#include "platform/ScreenshotPortal.h"

#include <algorithm>

namespace qv
{

ScreenPictures screensFromDesktop(const QImage &desktop, const QList<ScreenArea> &screens)
{
    ScreenPictures pictures;
    if (desktop.isNull() || screens.isEmpty()) {
        pictures.error = QStringLiteral("the desktop's picture is empty");
        return pictures;
    }
    const auto deviceRect = [](const ScreenArea &screen) {
        const QRectF area = deviceArea(screen);
        return QRect(area.topLeft().toPoint(), QSize(qRound(area.width()), qRound(area.height())));
    };
    QRect desktopArea;
    for (const ScreenArea &screen : screens)
        desktopArea |= deviceRect(screen);
    // A compositor may return the desktop at a different scale.
    const double sx = double(desktop.width()) / desktopArea.width();
    const double sy = double(desktop.height()) / desktopArea.height();
    // One that scales XWayland's screen has more pixels than the X server:
    // they are kept, at a ratio raised to match, so the capture loses none.
    const double finer = std::min(sx, sy);
    for (const ScreenArea &screen : screens) {
        const QRect rect = deviceRect(screen).translated(-desktopArea.topLeft());
        const QRect source(qRound(rect.x() * sx), qRound(rect.y() * sy), qRound(rect.width() * sx),
                           qRound(rect.height() * sy));
        QImage picture = desktop.copy(source).convertToFormat(QImage::Format_RGB32);
        ScreenArea area = screen;
        if (finer > 1.0)
            area.devicePixelRatio *= finer;
        else if (picture.size() != rect.size())
            picture = picture.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pictures.screens.append({area, std::move(picture)});
    }
    return pictures;
}

} // namespace qv
