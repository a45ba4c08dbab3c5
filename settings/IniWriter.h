#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qv::ini
{

// A piece of a file: what comes before a line (blank lines, comments), the
// line itself and its line break.
struct Segment {
    QByteArray lead;
    QByteArray line;
    QByteArray lineBreak;
    enum Kind { Other, Header, Key } kind = Other;
    // For a header, the section's prefix ("" for the general section,
    // "name/" otherwise); for a key, its full name.
    QString name;
    // A header whose keys were all removed: left out of the file while it
    // has no keys, but kept as the place for new ones.
    bool removed = false;
    // The line ends inside a quote that runs to the end of the file, or with
    // a backslash that is the file's last byte.
    bool openQuote = false;
    bool openEscape = false;
};

// The usual line break, shared instead of copied for every line.
const QByteArray &newline();

// A key's line as written, on a line of its own; name is its full name.
Segment keySegment(const QString &name, const QString &key, const QString &text);
// The header of a section that starts after lead (the file's last comments).
Segment headerSegment(const QString &section, const QString &prefix, QByteArray lead);
// Closes a quote or escape the file's last line leaves open, so that lines
// added after it read as lines of their own.
void closeOpenEnd(Segment &last);
// Prepends a line break to a segment inserted at `at` when it needs one to
// start on a line of its own.
void startOnOwnLine(const QList<Segment> &segments, qsizetype at, Segment &inserted);
// The file's bytes: every segment except the headers of sections left
// without keys, then the tail.
QByteArray toBytes(const QList<Segment> &segments, const QByteArray &tail);

} // namespace qv::ini
