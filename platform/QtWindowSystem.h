#pragma once

#include "platform/WindowSystem.h"

#include <QHash>
#include <QObject>

namespace qv
{

// The window system where the program has no native layer: what Qt itself
// offers on every platform (window opacity, masks, raising, Qt's own system
// move and URL opening). Stacking states and frames are left as they are.
class QtWindowSystem : public QObject, public WindowSystem
{
public:
    void prepareWindow(QWidget *window) override;
    void setOpacity(QWidget *window, quint8 opacity) override;
    void setStacking(QWidget *window, Stacking stacking) override;
    void setShape(QWidget *window, const QRegion &shape) override;
    // False: Qt paints the picture.
    bool showPicture(QWidget *window, const QImage &picture, const QColor &background) override;
    void setBorder(QWidget *window, BorderStyle style) override;
    QPointF windowPosition(const QWidget *window) const override;
    void followMoves(QWidget *window, std::function<void(QPointF)> moved) override;
    void startSystemMove(QWidget *window, QPoint pressedAt) override;
    void whenActive(QWidget *window, std::function<void()> then) override;
    void bringToFront(QWidget *window) override;
    // Qt's input transparency: while through, the window takes no input,
    // Ctrl or not; no key is watched.
    void setClickThrough(QWidget *window, bool through) override;
    void openUrl(const QUrl &url) override;
    // True: Qt cannot tell, and where the program has no native layer (a
    // Wayland session, the other systems Qt runs on) a compositor always
    // draws the windows. Saying otherwise would be wrong there.
    bool hasCompositor() const override;

protected:
    // Qt's own move events are the window system's here.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<const QObject *, std::function<void(QPointF)>> m_moveFollowers;
};

} // namespace qv
