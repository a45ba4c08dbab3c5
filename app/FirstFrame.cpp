/*
 * Runs a callback once, at the first window expose or after a time limit, whichever comes first.
 * The watcher filters events on the application object, so it sees those of every window in the
 * main thread, and both triggers end in run(), which deletes the watcher.
 */
#include "app/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace qv
{

namespace
{
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(std::function<void()> then, int timeoutMs)
        : QObject(QCoreApplication::instance()), m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(timeoutMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow *>(watched)->isExposed()) {
            // Queued, because the window is painted only once its expose
            // event has been handled.
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        if (!m_then)
            return;
        // Emptied before the call, so the other timer finds nothing to run. The explicit nullptr
        // is needed because a moved-from std::function has no specified content.
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        then();
    }

    std::function<void()> m_then;
};
} // namespace

void afterFirstFrame(std::function<void()> then, int timeoutMs)
{
    new FirstFrameWatch(std::move(then), timeoutMs);
}

} // namespace qv
