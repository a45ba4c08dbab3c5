#pragma once

#include "platform/ScreenPictures.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>

namespace qv
{

class CaptureWindow;

// A region capture. Each screen, frozen as grabbed, is covered by its own
// window (CaptureWindow) until the user selects a rectangle on one of them,
// takes the whole screen under the pointer (Enter) or cancels (Esc, the
// right button). The windows are closed before the result is reported.
class RegionCapture : public QObject
{
    Q_OBJECT
public:
    explicit RegionCapture(const ScreenPictures &screens, QObject *parent = nullptr);
    ~RegionCapture() override;

    // Shows the windows; the one under the pointer gets the keyboard.
    void start();
    const QList<CaptureWindow *> &windows() const { return m_windows; }

    // The screen's device pixels under a rectangle (logical pixels,
    // global), with the screen's device-pixel ratio.
    static QImage pictureOf(const ScreenPicture &screen, const QRect &logical);

Q_SIGNALS:
    // The picture under the rectangle (logical pixels, global) where the
    // new poster will be placed.
    void chosen(const QImage &picture, const QRect &logical);
    void cancelled();

private:
    void finish();
    void choose(const ScreenPicture &screen, const QRect &logical);

    QList<CaptureWindow *> m_windows;
    bool m_finished = false;
};

} // namespace qv
