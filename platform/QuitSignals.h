#pragma once

#include <QObject>

namespace qv
{

// Turns the system's requests to end the program (SIGTERM, SIGINT, SIGHUP
// on POSIX systems) into a Qt signal delivered by the event loop, outside
// the signal handler.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Starts watching; false when the platform has no signals to watch.
    // Also ignores SIGPIPE from then on, so that a write to a pipe nobody
    // reads fails instead of ending the program.
    bool install();
    // Whether one of the signals has arrived since install(), even while no
    // event loop runs to deliver it.
    bool arrived() const;

Q_SIGNALS:
    void received(int signalNumber);

private:
    struct Watch;
    Watch *m_watch = nullptr;
};

} // namespace qv
