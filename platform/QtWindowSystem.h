#pragma once

#include "platform/WindowSystem.h"

#include <QHash>
#include <QObject>

namespace qv
{

// The window system for platforms without a native layer. It uses only what
// Qt offers everywhere: window opacity, masks, raising, Qt's system move and
// URL opening. Stacking states and frames are left unchanged.
class QtWindowSystem : public QObject, public WindowSystem
{
public:
    void prepareWindow(QWidget *window) override;
    void setOpacity(QWidget *window, quint8 opacity) override;
    void setStacking(QWidget *window, Stacking stacking) override;
    void setShape(QWidget *window, const QRegion &shape) override;
    // Always false: Qt paints the picture.
    bool showPicture(QWidget *window, const QImage &picture, const QColor &background) override;
    void setBorder(QWidget *window, BorderStyle style) override;
    QPointF windowPosition(const QWidget *window) const override;
    void followMoves(QWidget *window, std::function<void(QPointF)> moved) override;
    void startSystemMove(QWidget *window, QPoint pressedAt) override;
    void whenActive(QWidget *window, std::function<void()> then) override;
    void bringToFront(QWidget *window) override;
    // Uses Qt's input transparency: while through, the window gets no
    // input, whether Ctrl is held or not; no key is watched.
    void setClickThrough(QWidget *window, bool through) override;
    void openUrl(const QUrl &url) override;
    // Always true: Qt cannot find out, and where the program has no native
    // layer (a Wayland session, the other systems Qt runs on) a compositor
    // always draws the windows.
    bool hasCompositor() const override;

protected:
    // Reports Qt's own move events as the window system's.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<const QObject *, std::function<void(QPointF)>> m_moveFollowers;
};

} // namespace qv
