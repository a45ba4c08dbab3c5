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

// One running program per store. The first start holds a lock beside the
// store for its whole run and listens on a local socket named after the
// store, in a folder that is the user's own; a second instance over the same
// store finds the lock taken, asks the running program to bring its posters
// to the front, or to open the second instance's pictures as new posters,
// and ends without reading or writing the store. A lock left by a program
// that was killed is taken over; a running program that is ending is waited
// for, and the second instance runs in its place. What passes through the
// socket is in HandOver.h.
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

    // How long a second instance waits for the socket and for its answer:
    // longer than the store's lock wait, in which a quit under way does not
    // answer.
    static constexpr int AnswerTimeoutMs = 5000;
    // How long a second instance waits for a program that is ending to end.
    static constexpr int EndWaitMs = 10000;

    explicit SingleInstance(const QString &storePath, QObject *parent = nullptr);
    // Tells every second instance still waiting that the program is ending.
    ~SingleInstance() override;

    // Takes the run lock, or asks its holder to come to the front, waiting
    // at most timeoutMs for its answer.
    Outcome start(int timeoutMs = AnswerTimeoutMs);
    // The same, but a running program is asked to open these pictures
    // (absolute paths) as new posters; with none, to come to the front.
    // Beyond handover::MaxPaths, the rest are left out, saying so. One that
    // answers that it is ending is waited for, at most endWaitMs; once it has
    // ended this one is First, and opens the pictures itself.
    Outcome start(const QStringList &pictures, int timeoutMs = AnswerTimeoutMs, int endWaitMs = EndWaitMs);
    // What a start may ask of a running program beside pictures.
    enum class Request { Paste, Capture, Toggle };
    // The same, but a running program is asked to paste the clipboard's
    // picture, to let the user capture a region of the screens, or to hide
    // every poster or show them all again.
    Outcome start(Request request, int timeoutMs = AnswerTimeoutMs, int endWaitMs = EndWaitMs);
    // Removes the run lock and lets it go, for a program that ends without
    // running destructors: once the store is written, a second instance may
    // run it.
    void releaseLock() { m_lock.unlock(); }
    // Why the last start() did not give First; with First, why a second
    // instance cannot reach this one, or which folder was passed over for
    // the socket. Empty when all is well.
    QString errorString() const { return m_error; }
    // The pictures the last start() could not hand over (too many, or a
    // path too long for the system to open).
    QStringList leftOut() const { return m_leftOut; }

    // Whether the program was asked to end (a signal): a second instance
    // stops waiting then, and start() gives Unreachable.
    void setInterrupted(std::function<bool()> interrupted) { m_interrupted = std::move(interrupted); }
    // Whether the program is ending (its quit has begun): from then on a
    // second instance is notified, and waits to start in its place.
    void setEnding(std::function<bool()> ending) { m_ending = std::move(ending); }
    // The program ends now: every second instance still waiting is notified,
    // and the socket is closed.
    void end();

    // The folder for the user's sockets: XDG_RUNTIME_DIR when it is the
    // user's own, else the program's own folder in the user's cache folder.
    static SocketFolder socketFolder();
    // The local socket's path for a store; empty when the user has no
    // folder of their own for it.
    static QString socketPath(const QString &storePath);

Q_SIGNALS:
    // A second instance asked for the posters to come to the front.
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
    // First or NoLock when this start decides; nothing when another
    // program holds the lock.
    std::optional<Outcome> takeLock();
    // Sends request to the program that holds the lock.
    Outcome handOver(const QByteArray &request, int timeoutMs, int endWaitMs);
    Answer askRunning(const QByteArray &request, int timeoutMs);
    Outcome waitForTheEnd(int endWaitMs);
    Outcome becomeFirst();
    // True, saying so, when the program was asked to end meanwhile.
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
