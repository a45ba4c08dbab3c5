#include "settings/IniWriter.h"

#include "settings/IniEscaping.h"

#include <cstring>

namespace qv::ini
{

namespace
{

bool endsInLineBreak(const QByteArray &bytes)
{
    return !bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

// A removed header is left out as long as no key follows it before the next
// header.
bool leftOut(const QList<Segment> &segments, qsizetype header)
{
    if (segments[header].kind != Segment::Header || !segments[header].removed)
        return false;
    qsizetype next = header + 1;
    while (next < segments.size() && segments[next].kind == Segment::Other)
        ++next;
    return next == segments.size() || segments[next].kind == Segment::Header;
}

} // namespace

const QByteArray &newline()
{
    static const QByteArray shared("\n");
    return shared;
}

Segment keySegment(const QString &name, const QString &key, const QString &text)
{
    Segment segment;
    segment.kind = Segment::Key;
    segment.name = name;
    segment.line.reserve(key.size() + text.size() + 3);
    appendEscapedKey(segment.line, key);
    segment.line += '=';
    appendEscapedValue(segment.line, text);
    segment.lineBreak = newline();
    return segment;
}

Segment headerSegment(const QString &section, const QString &prefix, QByteArray lead)
{
    Segment header;
    header.kind = Segment::Header;
    header.name = prefix;
    header.line = '[' + escapedKey(section) + ']';
    header.lineBreak = newline();
    header.lead = std::move(lead);
    if (!header.lead.isEmpty() && !endsInLineBreak(header.lead))
        header.lead += '\n';
    return header;
}

void closeOpenEnd(Segment &last)
{
    // A quote that is never closed runs to the end of the file and would
    // swallow every line added after it, so it is closed. That does not
    // change what the file says: a closing quote adds nothing to a value, and
    // a header or a line without "=" swallowed this way has no keys after it.
    // A backslash at the end of the file would join the next line to its
    // own, so a lone backslash gets a space to escape, and an escaped line
    // break outside quotes gets an empty line to end on; the value drops
    // both. (Inside quotes, the closing quote ends the line.)
    if (last.openEscape && !endsInLineBreak(last.line))
        last.line += ' ';
    else if (last.openEscape && !last.openQuote)
        last.line += last.line.back(); // the same break again, which never pairs with the escaped one
    if (last.openQuote)
        last.line += '"';
    last.openEscape = last.openQuote = false;
}

void startOnOwnLine(const QList<Segment> &segments, qsizetype at, Segment &inserted)
{
    if (!inserted.lead.isEmpty())
        return;
    for (qsizetype j = at - 1; j >= 0; --j) {
        const Segment &before = segments[j];
        const QByteArray &last = !before.lineBreak.isEmpty() ? before.lineBreak
                                 : !before.line.isEmpty()    ? before.line
                                                             : before.lead;
        if (last.isEmpty())
            continue;
        if (!endsInLineBreak(last))
            inserted.lead = "\n";
        return;
    }
}

QByteArray toBytes(const QList<Segment> &segments, const QByteArray &tail)
{
    qsizetype size = tail.size();
    for (const Segment &s : segments)
        size += s.lead.size() + s.line.size() + s.lineBreak.size();
    QByteArray out(size, Qt::Uninitialized);
    char *to = out.data();
    auto put = [&to](const QByteArray &piece) {
        std::memcpy(to, piece.constData(), size_t(piece.size()));
        to += piece.size();
    };
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const Segment &s = segments[i];
        put(s.lead);
        if (leftOut(segments, i))
            continue;
        put(s.line);
        put(s.lineBreak);
    }
    put(tail);
    out.truncate(to - out.constData());
    return out;
}

} // namespace qv::ini
