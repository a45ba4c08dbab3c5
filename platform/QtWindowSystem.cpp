/*
 * Supplies the fallback behaviour of WindowSystem and a window system built on plain Qt calls. The
 * fallbacks for sending and holding pictures decline with null, zero or false, while grabbing
 * screens and reading positions work through Qt. The only state kept is the table of move
 * callbacks: followMoves() fills it, and eventFilter() looks a window up there on a move event and
 * passes on its windowPosition().
 */
#include "platform/QtWindowSystem.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace qv
{

WindowSystem::PositionAnswers WindowSystem::askPositions(const QList<const QWidget *> &windows) const
{
    // The positions are read when the returned function is called, not here, so this object and
    // the windows must still exist then.
    return [this, windows] {
        QList<QPointF> positions;
        positions.reserve(windows.size());
        for (const QWidget *window : windows)
            positions.append(windowPosition(window));
        return positions;
    };
}

std::unique_ptr<PictureUpload> WindowSystem::startPictureUpload(QWidget *, const QColor &,
                                                                std::function<QSize(QSize)>)
{
    return nullptr;
}

qint64 WindowSystem::shownPictureBytes() const
{
    return 0;
}

bool WindowSystem::holdsPicture(const QWidget *, const QImage &, const QColor &, QSize) const
{
    return false;
}

void WindowSystem::grabScreens(std::function<void(const ScreenPictures &)> done)
{
    ScreenPictures grabbed;
    // The primary screen first.
    QScreen *primary = QGuiApplication::primaryScreen();
    QList<QScreen *> screens;
    if (primary)
        screens.append(primary);
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append(screen);
    }
    // One unreadable screen discards the pictures already taken, so done() gets either every
    // screen or an error with none.
    for (QScreen *screen : screens) {
        QImage picture = screen->grabWindow(0).toImage();
        if (picture.isNull()) {
            grabbed.error = QStringLiteral("the screen %1 could not be read").arg(screen->name());
            grabbed.screens.clear();
            break;
        }
        grabbed.screens.append({{screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()},
                                std::move(picture)});
    }
    if (grabbed.screens.isEmpty() && grabbed.error.isEmpty())
        grabbed.error = QStringLiteral("there is no screen");
    // Runs before this function returns, on the caller's thread.
    done(grabbed);
}

bool WindowSystem::showParts(QWidget *, QSize, WindowParts)
{
    return false;
}

QList<QWidget *> WindowSystem::inStackingOrder(const QList<QWidget *> &windows) const
{
    return windows;
}

void QtWindowSystem::prepareWindow(QWidget *)
{
}

void QtWindowSystem::setOpacity(QWidget *window, quint8 opacity)
{
    // Maps 0 to 255 onto Qt's 0.0 to 1.0, so 51 becomes 0.2.
    window->setWindowOpacity(opacity / 255.0);
}

void QtWindowSystem::setStacking(QWidget *, Stacking)
{
}

void QtWindowSystem::setClickThrough(QWidget *window, bool through)
{
    // Without a window handle there is nothing to set the flag on, and the request is not kept for
    // later.
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, through);
}

void QtWindowSystem::setShape(QWidget *window, const QRegion &shape)
{
    window->setMask(shape);
}

bool QtWindowSystem::showPicture(QWidget *, const QImage &, const QColor &)
{
    return false;
}

void QtWindowSystem::setBorder(QWidget *, BorderStyle)
{
}

QPointF QtWindowSystem::windowPosition(const QWidget *window) const
{
    // geometry() leaves out the window frame, so this is the corner of the area inside it.
    return QPointF(window->geometry().topLeft());
}

void QtWindowSystem::followMoves(QWidget *window, std::function<void(QPointF)> moved)
{
    // The filter and the cleanup are set up once per window; a later call only replaces the
    // callback. The cleanup keeps the address of a destroyed window from matching a new object
    // allocated in the same place.
    if (!m_moveFollowers.contains(window)) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this, window] { m_moveFollowers.remove(window); });
    }
    m_moveFollowers.insert(window, std::move(moved));
}

bool QtWindowSystem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move && watched->isWidgetType()) {
        const auto it = m_moveFollowers.constFind(watched);
        // An empty callback is skipped, since calling an empty std::function throws.
        if (it != m_moveFollowers.constEnd() && *it)
            (*it)(windowPosition(static_cast<const QWidget *>(watched)));
    }
    // The base filter returns false, so the window still receives its own move event.
    return QObject::eventFilter(watched, event);
}

void QtWindowSystem::startSystemMove(QWidget *window, QPoint)
{
    if (QWindow *handle = window->windowHandle())
        handle->startSystemMove();
}

void QtWindowSystem::whenActive(QWidget *, std::function<void()> then)
{
    // Runs at once, without waiting for an activation.
    then();
}

void QtWindowSystem::bringToFront(QWidget *window)
{
    // Raising alone does not restore a minimized window.
    if (window->isMinimized())
        window->showNormal();
    window->raise();
}

void QtWindowSystem::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

bool QtWindowSystem::hasCompositor() const
{
    return true;
}

} // namespace qv
