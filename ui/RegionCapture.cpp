#include "ui/RegionCapture.h"

#include "core/CaptureArea.h"
#include "ui/CaptureWindow.h"

#include <QCursor>
#include <QGuiApplication>

namespace qv
{

RegionCapture::RegionCapture(const ScreenPictures &screens, QObject *parent) : QObject(parent)
{
    for (const ScreenPicture &screen : screens.screens) {
        auto *window = new CaptureWindow(screen);
        m_windows.append(window);
        connect(window, &CaptureWindow::chosen, this,
                [this, window](const QRect &logical) { choose(window->screen(), logical); });
        connect(window, &CaptureWindow::wholeScreenAsked, this, [this] {
            const QPoint pointer = QCursor::pos();
            for (const CaptureWindow *window : std::as_const(m_windows)) {
                if (window->screen().area.geometry.contains(pointer))
                    return choose(window->screen(), window->screen().area.geometry);
            }
            if (!m_windows.isEmpty())
                choose(m_windows.first()->screen(), m_windows.first()->screen().area.geometry);
        });
        connect(window, &CaptureWindow::cancelled, this, [this] {
            if (m_finished)
                return;
            finish();
            Q_EMIT cancelled();
        });
    }
}

RegionCapture::~RegionCapture()
{
    qDeleteAll(m_windows);
}

void RegionCapture::start()
{
    const QPoint pointer = QCursor::pos();
    CaptureWindow *focused = m_windows.isEmpty() ? nullptr : m_windows.first();
    for (CaptureWindow *window : std::as_const(m_windows)) {
        window->show();
        if (window->screen().area.geometry.contains(pointer))
            focused = window;
    }
    if (!focused)
        return;
    // Windows that bypass the window manager get the keyboard only by
    // grabbing it.
    focused->activateWindow();
    focused->setFocus();
    // Qt's headless platforms (used by the tests) have no keyboard to grab.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        focused->grabKeyboard();
}

QImage RegionCapture::pictureOf(const ScreenPicture &screen, const QRect &logical)
{
    const QRect pixels = devicePixelsOf(logical, screen.area).intersected(screen.picture.rect());
    QImage picture = screen.picture.copy(pixels);
    picture.setDevicePixelRatio(screen.area.devicePixelRatio);
    return picture;
}

void RegionCapture::choose(const ScreenPicture &screen, const QRect &logical)
{
    if (m_finished)
        return;
    const QImage picture = pictureOf(screen, logical);
    finish();
    Q_EMIT chosen(picture, logical);
}

void RegionCapture::finish()
{
    m_finished = true;
    for (CaptureWindow *window : std::as_const(m_windows)) {
        if (window->isVisible())
            window->releaseKeyboard();
        window->hide();
    }
}

} // namespace qv
