#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running program per store. The first start holds a lock beside the
// store for its whole run and listens on a local socket named after the
// store; a later start over the same store finds the lock taken, asks the
// running program to bring its posters to the front and ends without
// reading or writing the store. A lock left by a program that was killed
// is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        First,       // this program runs the store
        HandedOver,  // the running program answered; end now
        Unreachable, // another program holds the lock but does not answer
        NoLock,      // the lock cannot be made here (read-only folder, full disk)
    };

    explicit SingleInstance(const QString &storePath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the run lock, or asks its holder to come to the front, waiting
    // at most timeoutMs for its answer.
    Outcome start(int timeoutMs = 2000);
    // Why the last start() did not give First.
    QString errorString() const { return m_error; }

    // The local socket's path for a store.
    static QString socketPath(const QString &storePath);

Q_SIGNALS:
    // A later start asked for the posters to come to the front.
    void raiseRequested();

private:
    Outcome askRunning(int timeoutMs);
    void listen();

    QString m_storePath;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    QString m_error;
};
