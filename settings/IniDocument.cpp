#include "settings/IniDocument.h"

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringBuilder>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace qv
{

namespace
{

const QByteArray &newline()
{
    static const QByteArray shared("\n");
    return shared;
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || isLineBreak(c);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c)
{
    return (c >= '0' && c <= '7') ? c - '0' : -1;
}

// One logical line of the file: from its first character to its end, which
// is a line break outside quotes or a comment. Blank lines and whole-line
// comments before it are skipped. Quotes and backslashes may carry a line
// over several lines of text.
struct LogicalLine {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype equals = -1;   // the first '=' outside quotes
    bool openQuote = false;  // a quote runs to the end of the file
    bool openEscape = false; // the file ends in a backslash or an escaped line break
};

bool nextLine(QByteArrayView data, qsizetype &pos, LogicalLine &line)
{
    const qsizetype size = data.size();
    qsizetype start = pos;
    while (start < size && isBlank(data[start]))
        ++start;
    qsizetype i = start;
    qsizetype equals = -1;
    bool inQuotes = false;
    bool openEscape = false;
    while (i < size) {
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && equals < 0)
                equals = i - 1;
        } else if (isLineBreak(c)) {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i == size)
                openEscape = true;
            if (i < size) {
                const char next = data[i++];
                if (i < size) {
                    const char after = data[i];
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
                // An escaped line break as the file's end continues the
                // line onto whatever would follow.
                if (i == size && isLineBreak(next))
                    openEscape = true;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                // A comment line: skip it and what blank follows.
                while (i < size && !isLineBreak(data[i]))
                    ++i;
                while (i < size && isBlank(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line = {start, i, equals, inQuotes, openEscape};
    return i > start;
}

void chopTrailingBlanks(QString &text, qsizetype limit)
{
    qsizetype n = text.size();
    while (n > limit && (text[n - 1] == u' ' || text[n - 1] == u'\t'))
        --n;
    text.truncate(n);
}

// The text of a value: escapes, quotes and commas undone. True when commas
// made it a list, which is then in `list`.
bool unescapeText(QByteArrayView bytes, QString &text, QStringList &list)
{
    static constexpr char simpleEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                                {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                                {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const qsizetype size = bytes.size();
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    // Text between escapes is decoded as one UTF-8 stream, so a sequence
    // is completed across an escape and an unfinished one at the end is
    // dropped.
    QStringDecoder fromUtf8(QStringDecoder::Utf8);

    auto skipBlanks = [&] {
        while (i < size && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
    };
    // Reads a numeric escape's digits; false when the value ran to the end.
    auto numericEscape = [&](char16_t value, int shift, int (*digit)(char)) {
        while (i < size) {
            const int d = digit(bytes[i]);
            if (d < 0) {
                text += QChar(value);
                return true;
            }
            value = char16_t((value << shift) + d);
            ++i;
        }
        text += QChar(value);
        return false;
    };

    skipBlanks();
    qsizetype chopLimit = text.size();
    bool ended = false; // the text ran out inside an escape: no chopping
    while (i < size && !ended) {
        const char c = bytes[i];
        if (c == '\\') {
            ++i;
            if (i >= size) {
                ended = true;
                break;
            }
            const char e = bytes[i++];
            bool simple = false;
            for (const auto &escape : simpleEscapes) {
                if (e == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    simple = true;
                    break;
                }
            }
            if (!simple) {
                if (e == 'x') {
                    if (i >= size) {
                        ended = true;
                        break;
                    }
                    if (hexValue(bytes[i]) >= 0 && !numericEscape(0, 4, hexValue)) {
                        ended = true;
                        break;
                    }
                } else if (const int o = octValue(e); o >= 0) {
                    if (!numericEscape(char16_t(o), 3, octValue)) {
                        ended = true;
                        break;
                    }
                } else if (isLineBreak(e)) {
                    // A continued line: the break and its pair are left out.
                    if (i < size && isLineBreak(bytes[i]) && bytes[i] != e)
                        ++i;
                }
                // Any other escaped character is left out.
            }
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            qsizetype j = i + 1;
            while (j < size && bytes[j] != '\\' && bytes[j] != '"' && bytes[j] != ',')
                ++j;
            text += fromUtf8(bytes.sliced(i, j - i));
            i = j;
        }
    }
    if (!ended && !quoted)
        chopTrailingBlanks(text, chopLimit);
    if (isList)
        list.append(text);
    return isList;
}

// How many arguments "@Rect(...)" and its kin carry: one per space and one
// for the closing parenthesis.
qsizetype argumentCount(const QString &text, qsizetype open)
{
    qsizetype count = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u' ' || text[i] == u')')
            ++count;
    }
    return count;
}

// A value's text as the typed value it stands for ("@"-prefixed types).
QVariant typedValue(const QString &text)
{
    if (text.startsWith(u'@')) {
        if (text.endsWith(u')')) {
            if (text.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(QStringView(text).sliced(11).chopped(1).toLatin1());
            if (text.startsWith(QLatin1String("@String(")))
                return QVariant(QStringView(text).sliced(8).chopped(1).toString());
            // Serialised values of any type are not unpacked: the store holds
            // no such value, and unpacking one would build whatever object a
            // hostile file names. It reads as a value that is not there.
            if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime(")))
                return QVariant();
            if (text.startsWith(QLatin1String("@Rect(")) && argumentCount(text, 5) == 4)
                return QVariant(QRect());
            if (text.startsWith(QLatin1String("@Size(")) && argumentCount(text, 5) == 2)
                return QVariant(QSize());
            if (text.startsWith(QLatin1String("@Point(")) && argumentCount(text, 6) == 2)
                return QVariant(QPoint());
            if (text == QLatin1String("@Invalid()"))
                return QVariant();
        }
        if (text.startsWith(QLatin1String("@@")))
            return QVariant(text.sliced(1));
    }
    return QVariant(text);
}

QVariant typedList(QStringList items)
{
    for (QString &item : items) {
        if (!item.startsWith(u'@'))
            continue;
        if (item.size() < 2 || item[1] != u'@') {
            QVariantList values;
            for (const QString &each : std::as_const(items))
                values.append(typedValue(each));
            return values;
        }
        item.remove(0, 1);
    }
    return items;
}

// A header's section prefix: "" for the general section, "name/" otherwise.
QString sectionPrefix(QByteArrayView header)
{
    qsizetype close = header.indexOf(']');
    if (close < 0)
        close = header.size();
    const QByteArrayView name = header.sliced(1, close - 1).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.sliced(1)) + u'/';
    return IniDocument::unescapedKey(name) + u'/';
}

// Text known to be ASCII, appended as it is.
void appendAscii(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *to = out.data() + at;
    for (const QChar c : text)
        *to++ = char(c.unicode());
}

// A value with nothing to undo: printable ASCII without escapes, quotes,
// commas, blanks at either end or a type. Most values are.
bool isPlainValue(QByteArrayView text)
{
    return !text.isEmpty() && text.front() != ' ' && text.back() != ' ' && text.front() != '@' &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x20 && c < 0x7f && c != '\\' && c != '"' && c != ','; });
}

// A key with nothing to undo: ASCII without escapes.
bool isPlainKey(QByteArrayView key)
{
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\' && c != '%'; });
}

// A key line's full name: the section's prefix and the key, undone.
// A name made again in the same string keeps its memory.
void setKeyName(QString &name, const QString &prefix, QByteArrayView key)
{
    if (!isPlainKey(key)) {
        name = prefix + IniDocument::unescapedKey(key);
        return;
    }
    name.resize(0);
    name.reserve(prefix.size() + key.size());
    name.append(QStringView(prefix)).append(QLatin1StringView(key));
}

// Where the line break after a line ends.
qsizetype afterLineBreak(QByteArrayView bytes, qsizetype end)
{
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
        return end + 2;
    if (end < bytes.size() && isLineBreak(bytes[end]))
        return end + 1;
    return end;
}

// A logical line as every reader of the file takes it: its text, where its
// line break ends, and a key line's key and value as written.
struct TextLine {
    LogicalLine at;
    QByteArrayView text;
    bool isHeader() const { return text.startsWith('['); }
    bool isKey() const { return at.equals >= 0; }
    QByteArrayView key() const { return text.first(at.equals - at.start).trimmed(); }
    QByteArrayView value() const { return text.sliced(at.equals - at.start + 1); }
};

// The next line from pos on; pos then stands past its line break.
bool nextTextLine(QByteArrayView bytes, qsizetype &pos, TextLine &line)
{
    if (!nextLine(bytes, pos, line.at))
        return false;
    line.text = bytes.sliced(line.at.start, line.at.end - line.at.start);
    pos = afterLineBreak(bytes, line.at.end);
    return true;
}

qsizetype startAfterBom(QByteArrayView bytes)
{
    return bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
}

} // namespace

IniDocument IniDocument::parse(QByteArrayView bytes)
{
    IniDocument doc;
    doc.m_segments.reserve(bytes.count('\n') + 1);
    qsizetype pos = startAfterBom(bytes);
    qsizetype done = 0; // bytes already in segments
    QString prefix;     // the current section's
    TextLine line;
    while (nextTextLine(bytes, pos, line)) {
        Segment segment;
        segment.lead = bytes.sliced(done, line.at.start - done).toByteArray();
        segment.line = line.text.toByteArray();
        // The usual line break is shared, not copied for every line.
        const QByteArrayView lineBreak = bytes.sliced(line.at.end, pos - line.at.end);
        segment.lineBreak = lineBreak == "\n" ? newline() : lineBreak.toByteArray();
        segment.openQuote = line.at.openQuote;
        segment.openEscape = line.at.openEscape;
        done = pos;

        if (line.isHeader()) {
            prefix = sectionPrefix(line.text);
            segment.kind = Segment::Header;
            segment.name = prefix;
        } else if (line.isKey()) {
            segment.kind = Segment::Key;
            setKeyName(segment.name, prefix, line.key());
        }
        doc.m_segments.append(std::move(segment));
    }
    doc.m_tail = bytes.sliced(done).toByteArray();
    return doc;
}

QList<QVariant> IniDocument::valuesIn(QByteArrayView bytes, const QList<std::pair<QString, QString>> &keys)
{
    // The lines are read as parse() reads them, and of several lines with
    // one key the same one wins (see lastIndexOf()); nothing is copied but
    // the names of the sections.
    QList<QString> names;
    names.reserve(keys.size());
    QHash<QString, qsizetype> wanted;
    wanted.reserve(keys.size());
    for (const auto &[section, key] : keys) {
        names.append(fullKey(section, key));
        wanted.insert(names.back(), names.size() - 1);
    }
    struct Winner {
        QByteArrayView value;
        qsizetype section = -1;
    };
    std::vector<Winner> winners(size_t(keys.size()));
    QList<QString> sections{QString()}; // the general section first
    qsizetype section = 0;
    QString name;
    qsizetype pos = startAfterBom(bytes);
    TextLine line;
    while (nextTextLine(bytes, pos, line)) {
        if (line.isHeader()) {
            sections.append(sectionPrefix(line.text));
            section = sections.size() - 1;
            continue;
        }
        if (!line.isKey())
            continue;
        setKeyName(name, sections[section], line.key());
        const auto found = wanted.constFind(name);
        if (found == wanted.constEnd())
            continue;
        Winner &winner = winners[size_t(*found)];
        if (winner.section < 0 || sections[section] >= sections[winner.section])
            winner = {line.value(), section};
    }
    QList<QVariant> values;
    values.reserve(keys.size());
    for (const QString &full : std::as_const(names)) {
        const Winner &winner = winners[size_t(wanted.value(full))];
        values.append(winner.section < 0 ? QVariant() : unescapedValue(winner.value));
    }
    return values;
}

bool IniDocument::sectionReadsAs(QByteArrayView bytes, const QString &section,
                                 const QList<std::pair<QString, QString>> &entries)
{
    // The lines are read as parse() reads them. Every line whose key falls
    // in the section must be the next entry's, under one header, so that of
    // a key named twice the later entry's line is the one read.
    const QString prefix = section + u'/';
    QString header;        // the current section's prefix
    qsizetype headers = 0; // how many header lines so far
    qsizetype under = -1;  // the header the entries' lines are under
    qsizetype next = 0;    // the entry the next line of the section must be
    QString name;
    qsizetype pos = startAfterBom(bytes);
    TextLine line;
    while (nextTextLine(bytes, pos, line)) {
        if (line.isHeader()) {
            header = sectionPrefix(line.text);
            ++headers;
            continue;
        }
        if (!line.isKey())
            continue;
        const QByteArrayView key = line.key();
        // A key of another section, or one whose name needs its key undone
        // to tell (the general section's "Setting\\Top0").
        const bool inside = header.startsWith(prefix);
        if (!inside && !prefix.startsWith(header))
            continue;
        const bool plain = inside && header.size() == prefix.size() && isPlainKey(key);
        if (!plain) {
            setKeyName(name, header, key);
            if (name != section && !name.startsWith(prefix))
                continue;
        }
        if (next == entries.size() || (under >= 0 && under != headers))
            return false;
        under = headers;
        const auto &[entryKey, entryText] = entries[next++];
        if (plain ? QLatin1StringView(key) != entryKey : name != fullKey(section, entryKey))
            return false;
        const QByteArrayView valueText = line.value();
        if (isPlainValue(valueText)) {
            if (QLatin1StringView(valueText) != entryText)
                return false;
            continue;
        }
        const QVariant value = unescapedValue(valueText);
        if (value.typeId() != QMetaType::QString || value.toString() != entryText)
            return false;
    }
    return next == entries.size();
}

QByteArray IniDocument::toBytes() const
{
    qsizetype size = m_tail.size();
    for (const Segment &s : m_segments)
        size += s.lead.size() + s.line.size() + s.lineBreak.size();
    QByteArray out(size, Qt::Uninitialized);
    char *to = out.data();
    auto put = [&to](const QByteArray &piece) {
        std::memcpy(to, piece.constData(), size_t(piece.size()));
        to += piece.size();
    };
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const Segment &s = m_segments[i];
        put(s.lead);
        if (s.kind == Segment::Header && s.removed) {
            qsizetype j = i + 1;
            while (j < m_segments.size() && m_segments[j].kind == Segment::Other)
                ++j;
            if (j == m_segments.size() || m_segments[j].kind == Segment::Header)
                continue;
        }
        put(s.line);
        put(s.lineBreak);
    }
    put(m_tail);
    out.truncate(to - out.constData());
    return out;
}

QString IniDocument::fullKey(const QString &section, const QString &key)
{
    if (section.isEmpty())
        return key;
    return section % u'/' % key;
}

qsizetype IniDocument::lastIndexOf(const QString &full) const
{
    if (!m_indexed) {
        // Of several lines with one key, the last of the greatest section's
        // wins: the order in which Qt's settings class merges them.
        m_index.clear();
        m_index.reserve(m_segments.size());
        static const QString general;
        std::vector<const QString *> sectionOf(size_t(m_segments.size()), &general);
        const QString *section = &general;
        for (qsizetype i = 0; i < m_segments.size(); ++i) {
            const Segment &s = m_segments[i];
            if (s.kind == Segment::Header) {
                section = &s.name;
            } else if (s.kind == Segment::Key) {
                sectionOf[size_t(i)] = section;
                if (auto found = m_index.find(s.name); found == m_index.end())
                    m_index.insert(s.name, i);
                else if (*section >= *sectionOf[size_t(*found)])
                    *found = i;
            }
        }
        m_indexed = true;
    }
    return m_index.value(full, -1);
}

qsizetype IniDocument::endOfSection(const QString &prefix) const
{
    qsizetype header = -1;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].kind == Segment::Header && m_segments[i].name == prefix)
            header = i;
    }
    if (header < 0 && !prefix.isEmpty())
        return -1;
    qsizetype end = header + 1;
    while (end < m_segments.size() && m_segments[end].kind != Segment::Header)
        ++end;
    return end;
}

QVariant IniDocument::value(const QString &section, const QString &key) const
{
    const qsizetype i = lastIndexOf(fullKey(section, key));
    if (i < 0)
        return {};
    TextLine line;
    qsizetype pos = 0;
    nextTextLine(m_segments[i].line, pos, line);
    return unescapedValue(line.value());
}

bool IniDocument::contains(const QString &section, const QString &key) const
{
    return lastIndexOf(fullKey(section, key)) >= 0;
}

IniDocument::Segment IniDocument::keySegment(const QString &section, const QString &key, const QString &text)
{
    Segment segment;
    segment.kind = Segment::Key;
    segment.name = fullKey(section, key);
    segment.line.reserve(key.size() + text.size() + 3);
    appendEscapedKey(segment.line, key);
    segment.line += '=';
    appendEscapedValue(segment.line, text);
    segment.lineBreak = newline();
    return segment;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &text)
{
    Segment segment = keySegment(section, key, text);
    if (const qsizetype i = lastIndexOf(segment.name); i >= 0) {
        m_segments[i].line = std::move(segment.line);
        return;
    }
    const qsizetype at = placeForNewKey(section, segment);
    const QString full = segment.name;
    m_segments.insert(at, std::move(segment));
    // The lines after the new one moved down by one; the new key, absent
    // until now, wins where it stands.
    const bool atEnd = at == m_segments.size() - 1;
    if (m_indexed && !atEnd) {
        for (qsizetype &index : m_index) {
            if (index >= at)
                ++index;
        }
    }
    if (m_indexed)
        m_index.insert(full, at);
    m_nextInsert = {section, at + 1};
}

void IniDocument::replaceSection(const QString &section, const QList<std::pair<QString, QString>> &entries)
{
    removeSection(section);
    if (entries.isEmpty())
        return;
    // The keys go, one after another, where the first one would.
    QList<Segment> added;
    added.reserve(entries.size());
    for (const auto &[key, text] : entries)
        added.append(keySegment(section, key, text));
    const qsizetype at = placeForNewKey(section, added.front());
    QList<Segment> segments;
    segments.reserve(m_segments.size() + added.size());
    for (qsizetype i = 0; i < at; ++i)
        segments.append(std::move(m_segments[i]));
    for (Segment &segment : added)
        segments.append(std::move(segment));
    for (qsizetype i = at; i < m_segments.size(); ++i)
        segments.append(std::move(m_segments[i]));
    m_segments = std::move(segments);
    // Of a key named twice the later line wins, as Qt's class reads it.
    m_indexed = false;
    m_nextInsert = {section, at + entries.size()};
}

qsizetype IniDocument::placeForNewKey(const QString &section, Segment &segment)
{
    // Whatever is inserted starts on a line of its own.
    auto startsOwnLine = [this](qsizetype at, Segment &inserted) {
        if (!inserted.lead.isEmpty())
            return;
        for (qsizetype j = at - 1; j >= 0; --j) {
            const Segment &before = m_segments[j];
            const QByteArray &last = !before.lineBreak.isEmpty() ? before.lineBreak
                                     : !before.line.isEmpty()    ? before.line
                                                                 : before.lead;
            if (last.isEmpty())
                continue;
            if (!isLineBreak(last.back()))
                inserted.lead = "\n";
            return;
        }
    };
    // A quit adds a section's keys one after another: the next goes right
    // after the last.
    const bool sameSection = m_nextInsert.second >= 0 && m_nextInsert.first == section;
    const QString prefix = sameSection || section.isEmpty() ? QString() : section + u'/';
    qsizetype at = sameSection ? m_nextInsert.second : endOfSection(prefix);
    // A quote that is never closed runs to the end of the file and would
    // take in every line added after it: close it. What the file says does
    // not change: a closing quote adds nothing to a value, and a header or
    // a line without "=" so taken in has no keys after it.
    // A backslash at the file's end would join the next line to its own.
    if ((at < 0 || at == m_segments.size()) && !m_segments.isEmpty()) {
        Segment &last = m_segments.back();
        // A lone backslash gets a space to escape, and an escaped line break
        // outside quotes an empty line to end on; the value drops both. (In
        // quotes the closing quote below ends the line.)
        if (last.openEscape && !isLineBreak(last.line.back()))
            last.line += ' ';
        else if (last.openEscape && !last.openQuote)
            last.line += last.line.back(); // the same break again: never a pair with the escaped one
        if (last.openQuote)
            last.line += '"';
        last.openEscape = last.openQuote = false;
    }
    if (at < 0) {
        // A new section goes after everything, the file's last comments too.
        Segment header;
        header.kind = Segment::Header;
        header.name = prefix;
        header.line = '[' + escapedKey(section) + ']';
        header.lineBreak = newline();
        header.lead = std::exchange(m_tail, QByteArray());
        if (!header.lead.isEmpty() && !isLineBreak(header.lead.back()))
            header.lead += '\n';
        startsOwnLine(m_segments.size(), header);
        m_segments.append(std::move(header));
        at = m_segments.size();
    }
    startsOwnLine(at, segment);
    return at;
}

bool IniDocument::removeKeys(const std::function<bool(const QString &)> &matches)
{
    bool removed = false;
    for (Segment &s : m_segments) {
        if (s.kind == Segment::Key && matches(s.name)) {
            // The line goes, with whatever quote or escape it left open;
            // what stood before it (comments, blank lines) stays.
            Segment kept;
            kept.lead = std::move(s.lead);
            s = std::move(kept);
            removed = true;
            m_indexed = false; // an earlier line of the key may win now
        }
    }
    return removed;
}

bool IniDocument::removeKey(const QString &section, const QString &key)
{
    const QString full = fullKey(section, key);
    return removeKeys([&full](const QString &name) { return name == full; });
}

bool IniDocument::removeSection(const QString &section)
{
    const QString prefix = section + u'/';
    for (Segment &s : m_segments) {
        if (s.kind == Segment::Header && s.name.startsWith(prefix))
            s.removed = true;
    }
    return removeKeys([&](const QString &name) { return name.startsWith(prefix) || name == section; });
}

QByteArray IniDocument::escapedKey(const QString &key)
{
    QByteArray out;
    appendEscapedKey(out, key);
    return out;
}

void IniDocument::appendEscapedKey(QByteArray &out, const QString &key)
{
    auto plain = [](QChar qc) {
        const char16_t c = qc.unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-' || c == u'.';
    };
    if (std::all_of(key.begin(), key.end(), plain)) {
        appendAscii(out, key);
        return;
    }
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if (plain(qc)) {
            out += char(c);
        } else if (c <= 0xff) {
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        } else {
            out += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
        }
    }
}

QString IniDocument::unescapedKey(QByteArrayView key)
{
    // Most keys are plain ASCII with nothing to undo.
    if (isPlainKey(key))
        return QString::fromLatin1(key);
    const QString decoded = QString::fromUtf8(key);
    QString out;
    out.reserve(decoded.size());
    const qsizetype size = decoded.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == size - 1) {
            out += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        qsizetype digits = 2;
        if (decoded[first] == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const char16_t code =
            first + digits <= size ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

QByteArray IniDocument::escapedValue(const QString &value)
{
    QByteArray out;
    appendEscapedValue(out, value);
    return out;
}

void IniDocument::appendEscapedValue(QByteArray &out, const QString &value)
{
    // A text holding NUL is wrapped as "@String(...)"; one starting with
    // "@" gets a second one, so it never reads as a typed value.
    QString text = value;
    if (text.contains(QChar::Null))
        text = QLatin1String("@String(") + text + u')';
    else if (text.startsWith(u'@'))
        text.prepend(u'@');

    // Printable ASCII without quotes, escapes or separators is written as
    // it is.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar qc) {
        const char16_t c = qc.unicode();
        return c >= 0x20 && c < 0x7f && c != u'"' && c != u'\\' && c != u';' && c != u',' && c != u'=';
    });
    const qsizetype start = out.size();
    // Blanks at either end are kept by quotes.
    auto quoteIfNeeded = [&](bool needsQuotes) {
        if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
            out.insert(start, '"');
            out += '"';
        }
    };
    if (plain) {
        appendAscii(out, text);
        quoteIfNeeded(false);
        return;
    }
    out.reserve(start + text.size() + 2);
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    char16_t previous = 0;
    for (const QChar qc : std::as_const(text)) {
        const char16_t c = qc.unicode();
        const char16_t before = std::exchange(previous, c);
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        const bool hexDigit = c < 0x80 && hexValue(char(c)) >= 0;
        if (escapeNextIfHexDigit && hexDigit) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1f) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHexDigit = true;
            } else if (c < 0x80 && !QChar::isHighSurrogate(before)) {
                // ASCII as it is; after a high surrogate the encoder, which
                // holds it, says what the pair or the lone half becomes.
                out += char(c);
            } else {
                out += toUtf8(QStringView(&qc, 1));
            }
        }
    }
    quoteIfNeeded(needsQuotes);
}

QVariant IniDocument::unescapedValue(QByteArrayView text)
{
    if (isPlainValue(text))
        return QVariant(QString::fromLatin1(text));
    QString single;
    QStringList list;
    if (unescapeText(text, single, list))
        return typedList(list);
    return typedValue(single);
}

} // namespace qv
