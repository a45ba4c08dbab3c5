#pragma once

#include "platform/WindowSystem.h"

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <QWidget>

// A window system for tests. It keeps the state the program last requested
// for each window and records the system moves and addresses requested.
// Qt's own move events serve as the window system's move reports.
class RecordingWindowSystem : public QObject, public qv::WindowSystem
{
public:
    struct Window {
        quint8 opacity = 255; // a window starts opaque
        qv::Stacking stacking = qv::Stacking::Normal;
        qv::BorderStyle border = qv::BorderStyle::None;
        QRegion shape; // empty (the whole window) until one is set
        int shapeChanges = 0;
        bool prepared = false;
        bool clickThrough = false;
    };

    Window state(const QWidget *window) const { return m_windows.value(window); }

    QList<QWidget *> moves;  // every system move requested
    QList<QPoint> movesFrom; // and where its button was pressed
    QUrl lastOpenedUrl;
    bool compositor = true; // what hasCompositor() returns

    void prepareWindow(QWidget *window) override { track(window).prepared = true; }
    void setOpacity(QWidget *window, quint8 opacity) override { track(window).opacity = opacity; }
    void setStacking(QWidget *window, qv::Stacking stacking) override { track(window).stacking = stacking; }
    void setShape(QWidget *window, const QRegion &shape) override
    {
        Window &w = track(window);
        w.shape = shape;
        ++w.shapeChanges;
    }
    // Qt paints every picture, as on a platform without a native layer.
    bool showPicture(QWidget *, const QImage &, const QColor &) override { return false; }
    void setBorder(QWidget *window, qv::BorderStyle style) override { track(window).border = style; }
    QPointF windowPosition(const QWidget *window) const override
    {
        return QPointF(window->geometry().topLeft());
    }
    void followMoves(QWidget *window, std::function<void(QPointF)> moved) override
    {
        track(window);
        if (!m_followers.contains(window))
            window->installEventFilter(this);
        m_followers.insert(window, std::move(moved));
    }
    void startSystemMove(QWidget *window, QPoint pressedAt) override
    {
        moves.append(window);
        movesFrom.append(pressedAt);
    }
    void whenActive(QWidget *, std::function<void()> then) override { then(); }
    void bringToFront(QWidget *window) override
    {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
    }
    void setClickThrough(QWidget *window, bool through) override { track(window).clickThrough = through; }
    void openUrl(const QUrl &url) override { lastOpenedUrl = url; }
    bool hasCompositor() const override { return compositor; }

protected:
    // The window system reports that the window is now at `logical`.
    void reportMove(const QWidget *window, QPointF logical)
    {
        const auto it = m_followers.constFind(window);
        if (it != m_followers.constEnd() && *it)
            (*it)(logical);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move && watched->isWidgetType()) {
            const auto *window = static_cast<const QWidget *>(watched);
            reportMove(window, windowPosition(window));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Window &track(QWidget *window)
    {
        auto it = m_windows.find(window);
        if (it == m_windows.end()) {
            it = m_windows.insert(window, Window{});
            connect(window, &QObject::destroyed, this, [this, window] {
                m_windows.remove(window);
                m_followers.remove(window);
            });
        }
        return *it;
    }

    QHash<const QWidget *, Window> m_windows;
    QHash<const QWidget *, std::function<void(QPointF)>> m_followers;
};
