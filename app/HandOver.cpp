/*
 * Writes and parses the line-based messages that hand work to a running instance. openRequest
 * makes a header and one encoded line for each path; in the other direction Reader::feed gathers
 * bytes into lines and passes each complete one to takeLine. The first line selects the request,
 * and after an open header each line is one path, counted down in m_expected. Every fault goes
 * through refuse(), which drops the paths already read and is final for that Reader.
 */
#include "app/HandOver.h"

namespace qv::handover
{

namespace
{
const QByteArray OpenWord = QByteArrayLiteral("open ");
// The limit for the first line; "open 256" is the longest valid one.
constexpr qsizetype HeaderLimit = 16;

// This set has to cover what toPercentEncoding leaves unencoded in openRequest, including the
// slash excluded there; otherwise the reader would refuse paths the sender wrote correctly.
bool isPlain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes a percent-encoded path; false when the line is not one.
bool decodePath(const QByteArray &line, QByteArray &path)
{
    path.clear();
    path.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (isPlain(c)) {
            path += c;
            continue;
        }
        // Both digits must lie inside the line: for "%2", i is 0 and the size is 2, so it is
        // refused before line[2] is read.
        if (c != '%' || i + 2 >= line.size())
            return false;
        const int high = hexValue(line[i + 1]);
        const int low = hexValue(line[i + 2]);
        if (high < 0 || low < 0)
            return false;
        // "%C3" gives 12 * 16 + 3 = 195, stored as a single byte; the path stays raw bytes and is
        // not decoded as text.
        path += char(high * 16 + low);
        i += 2;
    }
    return true;
}

} // namespace

QString pathFault(const QByteArray &path)
{
    if (path.isEmpty())
        return QStringLiteral("an empty path");
    if (!path.startsWith('/'))
        return QStringLiteral("a path that is not absolute");
    if (path.contains('\0'))
        return QStringLiteral("a path with a NUL byte");
    if (path.size() > MaxPathBytes)
        return QStringLiteral("a path longer than %1 bytes").arg(MaxPathBytes);
    return {};
}

QByteArray openRequest(const QList<QByteArray> &paths)
{
    Q_ASSERT(!paths.isEmpty() && paths.size() <= MaxPaths);
    QByteArray message = OpenWord + QByteArray::number(paths.size()) + '\n';
    for (const QByteArray &path : paths) {
        Q_ASSERT(pathFault(path).isEmpty());
        message += path.toPercentEncoding(QByteArrayLiteral("/")) + '\n';
    }
    return message;
}

Reader::State Reader::refuse(const QString &why)
{
    m_state = State::Refused;
    m_refusal = why;
    m_paths.clear();
    m_pending.clear();
    return m_state;
}

// That makes 12288 characters for a path line and 16 for the header. m_expected alone tells which
// of them is due.
qsizetype Reader::nextLineLimit() const
{
    // Each byte of a path takes at most three characters.
    return m_expected < 0 ? HeaderLimit : qsizetype(MaxPathBytes) * 3;
}

Reader::State Reader::feed(const QByteArray &bytes)
{
    // An empty piece changes nothing, even after a complete message, where one more byte would
    // refuse it.
    if (m_state == State::Refused || bytes.isEmpty())
        return m_state;
    if (m_state != State::Incomplete)
        return refuse(QStringLiteral("bytes after the end of the message"));
    qsizetype from = 0;
    while (from < bytes.size()) {
        // Catches extra bytes in the same piece as the end of the message; the test above catches
        // those that come in a later piece.
        if (m_state != State::Incomplete)
            return refuse(QStringLiteral("bytes after the end of the message"));
        const qsizetype newline = bytes.indexOf('\n', from);
        // Without a newline, the rest of the piece is a partial line kept for the next call: "op"
        // and then "en 1\n" join to "open 1".
        const qsizetype end = newline < 0 ? bytes.size() : newline;
        // A line is never kept beyond its limit, however it arrives.
        if (m_pending.size() + (end - from) > nextLineLimit())
            return refuse(QStringLiteral("a line longer than %1 bytes").arg(nextLineLimit()));
        m_pending += bytes.mid(from, end - from);
        if (newline < 0)
            break;
        from = newline + 1;
        const QByteArray line = m_pending;
        m_pending.clear();
        if (!takeLine(line))
            return m_state;
    }
    return m_state;
}

bool Reader::takeLine(const QByteArray &line)
{
    if (m_expected < 0) {
        // Requests of a single word.
        const QByteArray word = line + '\n';
        if (word == RaiseRequest || word == PasteRequest || word == CaptureRequest) {
            m_state = word == RaiseRequest   ? State::Raise
                      : word == PasteRequest ? State::Paste
                                             : State::Capture;
            return true;
        }
        if (line + '\n' == ToggleRequest) {
            m_state = State::Toggle;
            return true;
        }
        if (!line.startsWith(OpenWord)) {
            refuse(QStringLiteral("an unknown request"));
            return false;
        }
        const QByteArray count = line.mid(OpenWord.size());
        // Plain decimal digits, no sign, space or leading zero.
        bool digits = !count.isEmpty() && count.size() <= 3 && count[0] != '0';
        for (const char c : count)
            digits = digits && c >= '0' && c <= '9';
        const int n = digits ? count.toInt() : 0;
        if (n < 1 || n > MaxPaths) {
            refuse(QStringLiteral("a count of pictures that is not from 1 to %1").arg(MaxPaths));
            return false;
        }
        // The state stays Incomplete; a count of at least 1 marks the header as read, so the
        // following lines are taken as paths.
        m_expected = n;
        return true;
    }
    QByteArray path;
    if (!decodePath(line, path)) {
        refuse(QStringLiteral("a path that is not percent-encoded"));
        return false;
    }
    if (const QString fault = pathFault(path); !fault.isEmpty()) {
        refuse(fault);
        return false;
    }
    m_paths.append(path);
    // The count stops at 0 and does not return to -1, so no later line can be taken for a header.
    if (--m_expected == 0)
        m_state = State::Open;
    return true;
}

} // namespace qv::handover
