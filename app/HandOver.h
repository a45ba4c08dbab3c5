#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The messages a second instance over the same store sends the running
// program through its local socket, and their parser. Every message is ASCII
// text in lines. The running program answers a valid one with "ok\n" and
// any other with "refused\n", then closes the connection. Once its quit has
// begun it answers "ending\n" instead of "ok\n", and it sends the same to
// every connection still waiting when it ends. The second instance then
// waits for it to end and runs in its place, so nothing handed over is lost.
// (Older programs never answer "ending".)
//
//   raise\n                    raise the posters
//   paste\n                    open the clipboard's picture in a new poster
//   capture\n                  let the user capture a region of the screens
//   toggle\n                   hide every poster, or show them all again
//   open <n>\n                 open n pictures as new posters, n from 1 to
//   <path>\n   (n times)       MaxPaths; each path absolute, as the bytes of
//                              its file name, percent-encoded (every byte but
//                              A-Z a-z 0-9 - . _ ~ / is written as %XX)
//
// A file name may hold any byte but NUL, newlines included; percent-encoded
// it fits on one line of plain characters. Anything else (unknown words, a
// count out of range, a bad escape, a relative or empty path, a NUL, a line
// or a path longer than its limit, bytes after the message) refuses the
// whole message.
namespace qv::handover
{

// The most pictures one message hands over. A run holds fewer posters than
// this, so more could never open.
inline constexpr int MaxPaths = 256;
// The longest path, in bytes: the system's PATH_MAX.
inline constexpr int MaxPathBytes = 4096;

inline const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
inline const QByteArray PasteRequest = QByteArrayLiteral("paste\n");
inline const QByteArray CaptureRequest = QByteArrayLiteral("capture\n");
inline const QByteArray ToggleRequest = QByteArrayLiteral("toggle\n");
inline const QByteArray Done = QByteArrayLiteral("ok\n");
inline const QByteArray Refused = QByteArrayLiteral("refused\n");
inline const QByteArray Ending = QByteArrayLiteral("ending\n");
// The length of the longest answer.
inline constexpr qsizetype LongestAnswer = 8;

// Why a path (a file name's bytes) cannot be handed over: empty, not
// absolute, with a NUL byte or longer than MaxPathBytes. Empty when it can.
QString pathFault(const QByteArray &path);

// The open request for these absolute paths (file names' bytes). None may
// have a pathFault(), and there are at most MaxPaths.
QByteArray openRequest(const QList<QByteArray> &paths);

// Reads one message as its bytes arrive, in pieces of any size.
class Reader
{
public:
    enum class State {
        Incomplete, // more bytes are needed
        Raise,      // a complete raise request
        Paste,      // a complete paste request
        Capture,    // a complete capture request
        Toggle,     // a complete toggle request
        Open,       // a complete open request: paths()
        Refused,    // not a valid message: refusal() says why
    };

    // Accepts the next bytes that arrived and returns the new state. Once a
    // message is complete, any further byte refuses it.
    State feed(const QByteArray &bytes);
    State state() const { return m_state; }
    // The paths of an open request, as the bytes of their file names.
    const QList<QByteArray> &paths() const { return m_paths; }
    QString refusal() const { return m_refusal; }

private:
    State refuse(const QString &why);
    // Parses one line (without its newline); false when it was refused.
    bool takeLine(const QByteArray &line);
    // The longest line that may come next, without its newline.
    qsizetype nextLineLimit() const;

    QByteArray m_pending; // the start of a line whose newline has not arrived yet
    State m_state = State::Incomplete;
    int m_expected = -1; // paths still to come in an open request; -1 before its header
    QList<QByteArray> m_paths;
    QString m_refusal;
};

} // namespace qv::handover
