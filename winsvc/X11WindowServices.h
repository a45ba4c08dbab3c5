#pragma once

#include "winsvc/WindowServices.h"

namespace qv
{

// The window services on an X11 desktop with an EWMH window manager: opacity
// through _NET_WM_WINDOW_OPACITY (a compositor draws it), stacking through the
// window manager's above/below states, shape through the SHAPE extension.
// Every change is flushed at once, since it may come from outside an X event.
class X11WindowServices : public WindowServices
{
public:
    X11WindowServices();
    ~X11WindowServices() override;

    void prepareWindow(QWidget *window) override;
    QPointF windowPosition(const QWidget *window) const override;
    QList<QPointF> windowPositions(const QList<const QWidget *> &windows) const override;
    bool startSystemMove(QWidget *window, QPoint pressedAt) override;
    void whenActive(QWidget *window, std::function<void()> then) override;
    void bringToFront(QWidget *window) override;
    bool openUrl(const QUrl &url) override;
    bool isReal() const override { return true; }
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void applyOpacity(QWidget *window, const WindowState &state) override;
    void applyStacking(QWidget *window, const WindowState &state) override;
    void applyRegion(QWidget *window, const WindowState &state) override;
    void applyBorder(QWidget *window, const WindowState &state) override;

private:
    void writeUnmappedStates(quint32 window, Stacking stacking);
    void writeMotifHints(quint32 window, BorderStyle border);

    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace qv
