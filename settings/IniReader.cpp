/*
 * Splits INI bytes into logical lines and turns their headers and keys into full setting names.
 * LineReader moves m_pos forward through the bytes; each next() skips blanks and comments, scans
 * to the line's end and fills a Line with offsets and a view. Nothing is copied, so the bytes must
 * outlive the reader and its lines.
 */
#include "settings/IniReader.h"

#include "settings/IniEscaping.h"

namespace qv::ini
{

namespace
{

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || isLineBreak(c);
}

// "\r\n" and "\n\r" each count as one line break.
bool isLineBreakPair(char first, char second)
{
    return (first == '\n' && second == '\r') || (first == '\r' && second == '\n');
}

} // namespace

LineReader LineReader::ofFile(QByteArrayView bytes)
{
    LineReader reader(bytes);
    // The mark is stepped over, not cut off, so offsets still count from the file's first byte.
    if (bytes.startsWith("\xef\xbb\xbf"))
        reader.m_pos = 3;
    return reader;
}

bool LineReader::next(Line &line)
{
    const qsizetype size = m_bytes.size();
    qsizetype start = skipBlanks(m_pos);
    qsizetype i = start;
    qsizetype equals = -1;
    bool inQuotes = false;
    bool openEscape = false;
    while (i < size) {
        const char c = m_bytes[i];
        // A line break or a comment outside quotes ends the line.
        if ((isLineBreak(c) || (c == ';' && i > start)) && !inQuotes)
            break;
        if (c == ';' && i == start) {
            // Moving start along with i keeps i == start meaning that no text has been found yet.
            start = i = skipComment(i);
        } else if (c == '\\') {
            i = skipEscape(i, openEscape);
        } else {
            // Only the first '=' counts: "a=b=c" has the key "a" and the value "b=c".
            if (c == '=' && !inQuotes && equals < 0)
                equals = i;
            else if (c == '"')
                inQuotes = !inQuotes;
            ++i;
        }
    }
    // Blanks and comments are already skipped, so this happens only at the end of the bytes; line
    // is left untouched.
    if (i == start) {
        m_pos = i;
        return false;
    }
    line.start = start;
    line.end = i;
    // After "a=1 ;note" m_pos stays on the ';', and the next call skips the note as a whole-line
    // comment.
    line.next = m_pos = afterLineBreak(i);
    line.equals = equals;
    line.openQuote = inQuotes;
    line.openEscape = openEscape;
    line.text = m_bytes.sliced(start, i - start);
    return true;
}

qsizetype LineReader::skipBlanks(qsizetype from) const
{
    while (from < m_bytes.size() && isBlank(m_bytes[from]))
        ++from;
    return from;
}

qsizetype LineReader::skipComment(qsizetype from) const
{
    while (from < m_bytes.size() && !isLineBreak(m_bytes[from]))
        ++from;
    return skipBlanks(from);
}

qsizetype LineReader::skipEscape(qsizetype backslash, bool &open) const
{
    const qsizetype size = m_bytes.size();
    qsizetype i = backslash + 1;
    if (i == size) {
        open = true;
        return i;
    }
    // Stepping over the escaped character keeps \" from toggling the quotes and \; from ending the
    // line.
    const char escaped = m_bytes[i++];
    if (i < size && isLineBreakPair(escaped, m_bytes[i]))
        ++i;
    // An escaped line break at the end of the bytes continues the line into
    // whatever follows.
    if (i == size && isLineBreak(escaped))
        open = true;
    return i;
}

qsizetype LineReader::afterLineBreak(qsizetype end) const
{
    if (end + 1 < m_bytes.size() && m_bytes[end] == '\r' && m_bytes[end + 1] == '\n')
        return end + 2;
    if (end < m_bytes.size() && isLineBreak(m_bytes[end]))
        return end + 1;
    return end;
}

QString sectionPrefix(QByteArrayView header)
{
    qsizetype close = header.indexOf(']');
    if (close < 0)
        close = header.size();
    // The header must start with '['. Without a ']' the name runs to the end.
    const QByteArrayView name = header.sliced(1, close - 1).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    // "[%General]" gives "General/", a real section distinct from the general one.
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.sliced(1)) + u'/';
    return unescapedKey(name) + u'/';
}

void setKeyName(QString &name, const QString &prefix, QByteArrayView key)
{
    if (!isPlainKey(key)) {
        name = prefix + unescapedKey(key);
        return;
    }
    // Unlike clear(), resize(0) keeps the allocated buffer.
    name.resize(0);
    name.reserve(prefix.size() + key.size());
    name.append(QStringView(prefix)).append(QLatin1StringView(key));
}

} // namespace qv::ini
