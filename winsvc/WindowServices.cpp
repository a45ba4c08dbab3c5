/*
 * Keeps one state record per window and sends each change down the same path: a setter finds or
 * creates the record, stores the new value, then calls a virtual apply hook. The hooks do nothing
 * here, so a platform subclass adds the visible effect by overriding them. Move followers sit in a
 * second hash under the same window keys, fed by Qt's own move events when no real window system
 * is present.
 */
#include "winsvc/WindowServices.h"

#include <QEvent>
#include <QUrl>
#include <QWidget>

namespace qv
{

WindowServices::WindowServices() = default;
WindowServices::~WindowServices() = default;

// The reference points into the hash, where a later insertion may move the entries, so it must not
// be kept while another window is tracked.
WindowState &WindowServices::track(QWidget *window)
{
    auto it = m_states.find(window);
    if (it == m_states.end()) {
        it = m_states.insert(window, WindowState{});
        // Connected only on first insertion, so once per window. By the time destroyed is emitted
        // the QWidget part is already gone, so the pointer serves purely as a key. Dropping both
        // entries keeps a new window at the same address from inheriting old state.
        connect(window, &QObject::destroyed, this, [this, window] {
            m_states.remove(window);
            m_moveFollowers.remove(window);
        });
    }
    return *it;
}

void WindowServices::prepareWindow(QWidget *window)
{
    track(window);
}

qint32 WindowServices::setExtendedStyle(QWidget *window, qint32 style)
{
    WindowState &s = track(window);
    const qint32 previous = s.extendedStyle;
    // Compares what the user sees, not the style bits: with a stored alpha of 128, clearing the
    // layered bit goes from 128 to 255 and reapplies, while with 255 stored nothing changes.
    const quint8 shownBefore = s.shownAlpha();
    s.extendedStyle = style;
    if (s.shownAlpha() != shownBefore)
        applyOpacity(window, s);
    return previous;
}

bool WindowServices::setLayeredAlpha(QWidget *window, quint8 alpha)
{
    WindowState &s = track(window);
    // A refused alpha is not stored, so the window has to be made layered before its alpha is set.
    if (!s.layered())
        return false;
    s.layeredAlpha = alpha;
    applyOpacity(window, s);
    return true;
}

bool WindowServices::setStacking(QWidget *window, Stacking stacking)
{
    WindowState &s = track(window);
    s.stacking = stacking;
    applyStacking(window, s);
    return true;
}

bool WindowServices::setRegion(QWidget *window, const QRegion &region)
{
    WindowState &s = track(window);
    s.region = region;
    // Tells an empty region that was set from one never set; the counter below rises even when the
    // same region is set again.
    s.hasRegion = true;
    ++s.regionChanges;
    applyRegion(window, s);
    return true;
}

void WindowServices::setBorderStyle(QWidget *window, BorderStyle style)
{
    WindowState &s = track(window);
    if (s.border == style)
        return;
    s.border = style;
    applyBorder(window, s);
}

QPointF WindowServices::windowPosition(const QWidget *window) const
{
    return QPointF(window->geometry().topLeft());
}

QList<QPointF> WindowServices::windowPositions(const QList<const QWidget *> &windows) const
{
    QList<QPointF> positions;
    positions.reserve(windows.size());
    for (const QWidget *window : windows)
        positions.append(windowPosition(window));
    return positions;
}

void WindowServices::followMoves(QWidget *window, std::function<void(QPointF)> moved)
{
    track(window);
    // Must be read before the insert, which makes the key present; a later call then swaps the
    // callback without installing the filter again.
    const bool first = !m_moveFollowers.contains(window);
    m_moveFollowers.insert(window, std::move(moved));
    if (first && !isReal())
        window->installEventFilter(this);
}

void WindowServices::reportMove(const QWidget *window, QPointF logical)
{
    const auto it = m_moveFollowers.constFind(window);
    if (it != m_moveFollowers.constEnd() && *it)
        (*it)(logical);
}

bool WindowServices::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move && !isReal() && watched->isWidgetType()) {
        const auto *window = static_cast<const QWidget *>(watched);
        // Qt has already updated the geometry when it delivers a move event, so this reads the new
        // place.
        reportMove(window, windowPosition(window));
    }
    return QObject::eventFilter(watched, event);
}

bool WindowServices::startSystemMove(QWidget *, QPoint)
{
    return false;
}

void WindowServices::whenActive(QWidget *, std::function<void()> then)
{
    then();
}

void WindowServices::bringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    window->raise();
}

bool WindowServices::openUrl(const QUrl &url)
{
    m_lastOpenedUrl = url.toString();
    return true;
}

QUrl WindowServices::lastOpenedUrl() const
{
    return QUrl(m_lastOpenedUrl);
}

WindowState WindowServices::state(const QWidget *window) const
{
    // An unknown window yields a default state (style 0, alpha 255) and is not added to the hash.
    return m_states.value(window);
}

void WindowServices::applyOpacity(QWidget *, const WindowState &)
{
}
void WindowServices::applyStacking(QWidget *, const WindowState &)
{
}
void WindowServices::applyRegion(QWidget *, const WindowState &)
{
}
void WindowServices::applyBorder(QWidget *, const WindowState &)
{
}

} // namespace qv
