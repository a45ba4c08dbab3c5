#pragma once

#include <QByteArrayView>
#include <QString>

namespace qv::ini
{

// One logical line of a file, as Qt's settings class reads it.
struct Line {
    qsizetype start = 0;     // where its text starts in the bytes read
    qsizetype end = 0;       // where its text ends: its line break or comment
    qsizetype next = 0;      // just after its line break
    qsizetype equals = -1;   // the first '=' outside quotes
    bool openQuote = false;  // a quote runs to the end of the file
    bool openEscape = false; // the file ends in a backslash or an escaped line break
    QByteArrayView text;

    bool isHeader() const { return text.startsWith('['); }
    bool isKey() const { return equals >= 0; }
    // A key line's key and value as written.
    QByteArrayView key() const { return text.first(equals - start).trimmed(); }
    QByteArrayView value() const { return text.sliced(equals - start + 1); }
};

// Reads bytes a logical line at a time, as Qt's settings class does: a line
// ends at a line break outside quotes or at a comment, so quotes and
// backslashes may carry it over several lines of text. Blank lines and
// whole-line comments before a line are skipped.
class LineReader
{
public:
    explicit LineReader(QByteArrayView bytes) : m_bytes(bytes) {}
    // A reader for a whole file, which skips its byte order mark.
    static LineReader ofFile(QByteArrayView bytes);

    // The next line; false at the end.
    bool next(Line &line);
    // Where the unread bytes start: after the last line's line break.
    qsizetype position() const { return m_pos; }

private:
    qsizetype skipBlanks(qsizetype from) const;
    // The position after a comment line and the blanks that follow it.
    qsizetype skipComment(qsizetype from) const;
    // The position after a backslash and what it escapes; open is set when
    // the bytes end there.
    qsizetype skipEscape(qsizetype backslash, bool &open) const;
    qsizetype afterLineBreak(qsizetype end) const;

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// A header's section prefix: "" for the general section, "name/" otherwise.
QString sectionPrefix(QByteArrayView header);
// Sets name to a key line's full name: its section's prefix and its key,
// unescaped. Reusing one string for every name avoids reallocating it.
void setKeyName(QString &name, const QString &prefix, QByteArrayView key);

} // namespace qv::ini
