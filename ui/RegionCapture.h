#pragma once

#include "platform/ScreenPictures.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>

namespace qv
{

class CaptureWindow;

// A region capture: the screens, frozen as grabbed, each under a window of
// its own (CaptureWindow) until the user chooses a rectangle on one of them,
// or the whole screen under the pointer (Enter), or cancels (Esc, the right
// button). The windows close before it says what was chosen.
class RegionCapture : public QObject
{
    Q_OBJECT
public:
    explicit RegionCapture(const ScreenPictures &screens, QObject *parent = nullptr);
    ~RegionCapture() override;

    // Shows the windows; the keyboard goes to the one under the pointer.
    void start();
    const QList<CaptureWindow *> &windows() const { return m_windows; }

    // The screen's device pixels under a rectangle (logical pixels,
    // global), with the screen's device-pixel ratio.
    static QImage pictureOf(const ScreenPicture &screen, const QRect &logical);

Q_SIGNALS:
    // The picture of the rectangle (logical pixels, global) a poster is to
    // stand on.
    void chosen(const QImage &picture, const QRect &logical);
    void cancelled();

private:
    void finish();
    void choose(const ScreenPicture &screen, const QRect &logical);

    QList<CaptureWindow *> m_windows;
    bool m_finished = false;
};

} // namespace qv
