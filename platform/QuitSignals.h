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

    // Starts watching; false when the platform offers nothing to watch.
    // SIGPIPE is ignored from then on: a write to a pipe nobody reads fails.
    bool install();
    // Whether one of the signals has come since install(), also while no
    // event loop runs to deliver it.
    bool arrived() const;

Q_SIGNALS:
    void received(int signalNumber);

private:
    struct Watch;
    Watch *m_watch = nullptr;
};

} // namespace qv
