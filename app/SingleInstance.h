#pragma once

#include "core/FileLock.h"
#include "platform/LocalSocket.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv
{

// One running program per store. The first instance holds a lock beside the
// store for its whole run and listens on a local socket named after the
// store, in a folder owned by the user. A second instance over the same
// store finds the lock held, asks the running program to raise its posters
// or to open the second instance's pictures as new posters, and exits
// without reading or writing the store. A lock left by a killed program is
// taken over. If the running program is ending, the second instance waits
// for it and then runs in its place. The messages on the socket are
// described in HandOver.h.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        First,       // this program runs the store
        HandedOver,  // the running program answered; end now
        Unreachable, // another program holds the lock but does not answer, or refused
        NoLock,      // the lock cannot be made here (read-only folder, full disk)
    };

    // How long a second instance waits for the socket and for its answer.
    // Longer than the store's lock wait, because a quit in progress does not
    // answer while it waits for the lock.
    static constexpr int AnswerTimeoutMs = 5000;
    // How long a second instance waits for a program that is ending to end.
    static constexpr int EndWaitMs = 10000;

    explicit SingleInstance(const QString &storePath, QObject *parent = nullptr);
    // Notifies every second instance still waiting that the program is
    // ending.
    ~SingleInstance() override;

    // Takes the run lock, or asks its holder to raise its posters, waiting
    // at most timeoutMs for the answer.
    Outcome start(int timeoutMs = AnswerTimeoutMs);
    // The same, but the running program is asked to open these pictures
    // (absolute paths) as new posters, or to raise its posters when there
    // are none. Pictures beyond handover::MaxPaths are left out (see
    // leftOut()). If the running program answers that it is ending, this
    // waits at most endWaitMs for it to end, then returns First and the
    // caller opens the pictures itself.
    Outcome start(const QStringList &pictures, int timeoutMs = AnswerTimeoutMs, int endWaitMs = EndWaitMs);
    // What a second instance may ask of the running program besides opening
    // pictures.
    enum class Request { Paste, Capture, Toggle };
    // The same, but the running program is asked to paste the clipboard's
    // picture, to let the user capture a region of the screen, or to hide
    // every poster or show them all again.
    Outcome start(Request request, int timeoutMs = AnswerTimeoutMs, int endWaitMs = EndWaitMs);
    // Removes and releases the run lock, for a program that exits without
    // running destructors. Call it once the store is written, so that a
    // second instance can take over.
    void releaseLock() { m_lock.unlock(); }
    // Why the last start() did not return First; after First, why a second
    // instance cannot reach this one, or which folder was skipped for the
    // socket. Empty when all is well.
    QString errorString() const { return m_error; }
    // The pictures the last start() could not hand over (too many, or a
    // path too long for the system to open).
    QStringList leftOut() const { return m_leftOut; }

    // Whether the program was asked to end by a signal. A second instance
    // then stops waiting, and start() returns Unreachable.
    void setInterrupted(std::function<bool()> interrupted) { m_interrupted = std::move(interrupted); }
    // Whether the program is ending (its quit has begun). From then on a
    // second instance is notified and waits to run in its place.
    void setEnding(std::function<bool()> ending) { m_ending = std::move(ending); }
    // Called when the program ends: notifies every second instance still
    // waiting and closes the socket.
    void end();

    // The folder for the user's sockets: XDG_RUNTIME_DIR when the user owns
    // it, otherwise the program's folder in the user's cache folder.
    static SocketFolder socketFolder();
    // The local socket's path for a store; empty when the user has no
    // folder of their own for it.
    static QString socketPath(const QString &storePath);

Q_SIGNALS:
    // A second instance asked for the posters to be raised.
    void raiseRequested();
    // A second instance asked for every poster to be hidden, or shown again.
    void toggleRequested();
    // A second instance handed these pictures over (absolute paths).
    void openRequested(const QStringList &pictures);
    // A second instance asked for a paste, or for a capture.
    void pasteRequested();
    void captureRequested();

private:
    enum class Answer { First, HandedOver, Unreachable, Ending };
    // First or NoLock when the lock decides the outcome; nothing when
    // another program holds it.
    std::optional<Outcome> takeLock();
    // Sends request to the program that holds the lock.
    Outcome handOver(const QByteArray &request, int timeoutMs, int endWaitMs);
    Answer askRunning(const QByteArray &request, int timeoutMs);
    // What the running program's answer bytes mean for this start.
    Answer answered(const QByteArray &bytes, qint64 pid, const QString &notAnswering);
    Outcome waitForTheEnd(int endWaitMs);
    Outcome becomeFirst();
    // True, with errorString() set, when the program was asked to end
    // meanwhile.
    bool interrupted();
    void listen();
    void serve(LocalConnection *client);

    QString m_storePath;
    FileLock m_lock;
    LocalServer *m_server = nullptr;
    std::function<bool()> m_ending;
    std::function<bool()> m_interrupted;
    QString m_error;
    QStringList m_leftOut;
};

} // namespace qv
