// Bytes as a message on the hand-over socket. Checks that the reader reaches
// the same result however the bytes arrive (split anywhere), that only the
// exact raise request raises, that the pictures of an open request pass
// through the writer and back unchanged, that a refused message carries no
// paths, and that nothing after a message is read as part of it.
#include "FuzzSupport.h"

#include "app/HandOver.h"

namespace
{

namespace hand = qv::handover;
using State = hand::Reader::State;

struct Reading {
    State state = State::Incomplete;
    QList<QByteArray> paths;
    QString refusal;
    bool operator==(const Reading &) const = default;
};

// The reader's result after the bytes, fed in pieces of the sizes in
// `pieces` (each at least 1, used in turn, the last repeated); all at once
// when `pieces` is empty.
Reading read(const QByteArray &bytes, const QList<qsizetype> &pieces = {})
{
    hand::Reader reader;
    qsizetype at = 0;
    for (qsizetype i = 0; at < bytes.size(); ++i) {
        const qsizetype size = pieces.isEmpty() ? bytes.size() : pieces[std::min(i, pieces.size() - 1)];
        const State state = reader.feed(bytes.mid(at, size));
        at += size;
        if (state != reader.state())
            fuzz::broken("feed() did not give the reader's state");
        // Once refused, always refused, with nothing kept.
        if (state == State::Refused && (!reader.paths().isEmpty() || reader.refusal().isEmpty()))
            fuzz::broken("a refused message carries paths or no reason");
    }
    return Reading{reader.state(), reader.paths(), reader.refusal()};
}

QString describe(const Reading &reading)
{
    return QStringLiteral("state %1, %2 paths, refusal \"%3\"")
        .arg(int(reading.state))
        .arg(reading.paths.size())
        .arg(reading.refusal);
}

// Piece sizes from 1 to 64 drawn from the bytes themselves, so that a run
// is repeatable.
QList<qsizetype> piecesFrom(const QByteArray &bytes)
{
    quint32 state = quint32(qHash(bytes)) | 1u;
    QList<qsizetype> pieces;
    for (qsizetype total = 0; total < bytes.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const qsizetype size = 1 + qsizetype(state % 64);
        pieces.append(size);
        total += size;
    }
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Reading whole = read(bytes);

    // The same result however the bytes are split: a byte at a time, in pieces
    // of varying size, and (for short messages) in two at every position.
    if (read(bytes, {1}) != whole)
        fuzz::broken("read a byte at a time, the message reads otherwise", describe(whole));
    if (read(bytes, piecesFrom(bytes)) != whole)
        fuzz::broken("read in pieces, the message reads otherwise", describe(whole));
    if (bytes.size() <= 256) {
        for (qsizetype split = 1; split < bytes.size(); ++split) {
            if (read(bytes, {split, bytes.size()}) != whole)
                fuzz::broken("split in two, the message reads otherwise", QString::number(split));
        }
    }

    switch (whole.state) {
    case State::Incomplete:
        // The reader waits for more only after the header of an open request,
        // while it has fewer paths than the header counts.
        if (const qsizetype lines = bytes.count('\n'); lines > 0) {
            const QByteArray header = bytes.left(bytes.indexOf('\n'));
            const QByteArray count = header.mid(5);
            bool number = false;
            const int n = count.toInt(&number);
            if (!header.startsWith("open ") || !number || count != QByteArray::number(n) || n < 1 ||
                n > hand::MaxPaths || lines - 1 >= n)
                fuzz::broken("a message that cannot become a request is left waiting");
        }
        break;
    case State::Raise:
        if (bytes != hand::RaiseRequest)
            fuzz::broken("something other than the raise request raises");
        break;
    case State::Paste:
        if (bytes != hand::PasteRequest)
            fuzz::broken("something other than the paste request pastes");
        break;
    case State::Capture:
        if (bytes != hand::CaptureRequest)
            fuzz::broken("something other than the capture request captures");
        break;
    case State::Toggle:
        if (bytes != hand::ToggleRequest)
            fuzz::broken("something other than the toggle request hides or shows the posters");
        break;
    case State::Open: {
        if (whole.paths.isEmpty() || whole.paths.size() > hand::MaxPaths)
            fuzz::broken("an open request with a count out of range");
        for (const QByteArray &path : whole.paths) {
            if (!hand::pathFault(path).isEmpty())
                fuzz::broken("an open request carries a path that cannot be handed over",
                             hand::pathFault(path));
        }
        // What the reader accepted, written again, reads back the same.
        const QByteArray written = hand::openRequest(whole.paths);
        const Reading again = read(written);
        if (again.state != State::Open || again.paths != whole.paths)
            fuzz::broken("an open request does not go through the writer and back", describe(again));
        break;
    }
    case State::Refused:
        if (!whole.paths.isEmpty() || whole.refusal.isEmpty())
            fuzz::broken("a refused message carries paths or no reason");
        break;
    }

    // Anything after a complete message makes it refused, and nothing is kept.
    if (whole.state != State::Incomplete && whole.state != State::Refused) {
        const Reading more = read(bytes + (bytes.size() % 2 ? "\n" : "x"));
        if (more.state != State::Refused || !more.paths.isEmpty())
            fuzz::broken("bytes after a whole message are taken with it", describe(more));
    }
    return 0;
}
