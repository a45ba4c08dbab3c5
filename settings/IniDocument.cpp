#include "settings/IniDocument.h"

#include "settings/IniEscaping.h"
#include "settings/IniReader.h"

#include <QHash>
#include <QStringBuilder>

#include <utility>
#include <vector>

namespace qv
{

namespace
{

// Whether the value of a key line, as written, reads as this text.
bool valueReadsAs(QByteArrayView written, const QString &text)
{
    if (ini::isPlainValue(written))
        return QLatin1StringView(written) == text;
    const QVariant value = ini::unescapedValue(written);
    return value.typeId() == QMetaType::QString && value.toString() == text;
}

} // namespace

IniDocument IniDocument::parse(QByteArrayView bytes)
{
    IniDocument doc;
    doc.m_segments.reserve(bytes.count('\n') + 1);
    ini::LineReader reader = ini::LineReader::ofFile(bytes);
    qsizetype done = 0; // bytes already in segments
    QString prefix;     // the current section's prefix
    ini::Line line;
    while (reader.next(line)) {
        ini::Segment segment;
        segment.lead = bytes.sliced(done, line.start - done).toByteArray();
        segment.line = line.text.toByteArray();
        // The usual line break is shared, not copied for every line.
        const QByteArrayView lineBreak = bytes.sliced(line.end, line.next - line.end);
        segment.lineBreak = lineBreak == "\n" ? ini::newline() : lineBreak.toByteArray();
        segment.openQuote = line.openQuote;
        segment.openEscape = line.openEscape;
        done = line.next;

        if (line.isHeader()) {
            prefix = ini::sectionPrefix(line.text);
            segment.kind = ini::Segment::Header;
            segment.name = prefix;
        } else if (line.isKey()) {
            segment.kind = ini::Segment::Key;
            ini::setKeyName(segment.name, prefix, line.key());
        }
        doc.m_segments.append(std::move(segment));
    }
    doc.m_tail = bytes.sliced(done).toByteArray();
    return doc;
}

QList<QVariant> IniDocument::valuesIn(QByteArrayView bytes, const QList<std::pair<QString, QString>> &keys)
{
    // The lines are read as parse() reads them, and of several lines with
    // the same key the same one wins (see lastIndexOf()). Only the section
    // names are copied.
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
    ini::LineReader reader = ini::LineReader::ofFile(bytes);
    ini::Line line;
    while (reader.next(line)) {
        if (line.isHeader()) {
            sections.append(ini::sectionPrefix(line.text));
            section = sections.size() - 1;
            continue;
        }
        if (!line.isKey())
            continue;
        ini::setKeyName(name, sections[section], line.key());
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
        values.append(winner.section < 0 ? QVariant() : ini::unescapedValue(winner.value));
    }
    return values;
}

bool IniDocument::sectionReadsAs(QByteArrayView bytes, const QString &section,
                                 const QList<std::pair<QString, QString>> &entries)
{
    // The lines are read as parse() reads them. Every key line in the
    // section must be the next entry's, all under one header, so that for a
    // key given twice the later entry's line is the one read.
    const QString prefix = section + u'/';
    QString header;        // the current section's prefix
    qsizetype headers = 0; // how many header lines so far
    qsizetype under = -1;  // the header the entries' lines are under
    qsizetype next = 0;    // the entry the section's next line must match
    QString name;
    ini::LineReader reader = ini::LineReader::ofFile(bytes);
    ini::Line line;
    while (reader.next(line)) {
        if (line.isHeader()) {
            header = ini::sectionPrefix(line.text);
            ++headers;
            continue;
        }
        if (!line.isKey())
            continue;
        const QByteArrayView key = line.key();
        // Keys of other sections are skipped. A key whose section appears
        // only once the key is unescaped (the general section's
        // "Setting\\Top0") is unescaped first.
        const bool inside = header.startsWith(prefix);
        if (!inside && !prefix.startsWith(header))
            continue;
        const bool plain = inside && header.size() == prefix.size() && ini::isPlainKey(key);
        if (!plain) {
            ini::setKeyName(name, header, key);
            if (name != section && !name.startsWith(prefix))
                continue;
        }
        if (next == entries.size() || (under >= 0 && under != headers))
            return false;
        under = headers;
        const auto &[entryKey, entryText] = entries[next++];
        if (plain ? QLatin1StringView(key) != entryKey : name != fullKey(section, entryKey))
            return false;
        if (!valueReadsAs(line.value(), entryText))
            return false;
    }
    return next == entries.size();
}

QByteArray IniDocument::toBytes() const
{
    return ini::toBytes(m_segments, m_tail);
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
        // Of several lines with the same key, the last one in the section
        // whose name sorts last wins, which is the order in which Qt's
        // settings class merges them.
        m_index.clear();
        m_index.reserve(m_segments.size());
        static const QString general;
        std::vector<const QString *> sectionOf(size_t(m_segments.size()), &general);
        const QString *section = &general;
        for (qsizetype i = 0; i < m_segments.size(); ++i) {
            const ini::Segment &s = m_segments[i];
            if (s.kind == ini::Segment::Header) {
                section = &s.name;
            } else if (s.kind == ini::Segment::Key) {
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
        if (m_segments[i].kind == ini::Segment::Header && m_segments[i].name == prefix)
            header = i;
    }
    if (header < 0 && !prefix.isEmpty())
        return -1;
    qsizetype end = header + 1;
    while (end < m_segments.size() && m_segments[end].kind != ini::Segment::Header)
        ++end;
    return end;
}

QVariant IniDocument::value(const QString &section, const QString &key) const
{
    const qsizetype i = lastIndexOf(fullKey(section, key));
    if (i < 0)
        return {};
    ini::LineReader reader(m_segments[i].line);
    ini::Line line;
    reader.next(line);
    return ini::unescapedValue(line.value());
}

bool IniDocument::contains(const QString &section, const QString &key) const
{
    return lastIndexOf(fullKey(section, key)) >= 0;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &text)
{
    ini::Segment segment = ini::keySegment(fullKey(section, key), key, text);
    if (const qsizetype i = lastIndexOf(segment.name); i >= 0) {
        m_segments[i].line = std::move(segment.line);
        return;
    }
    const qsizetype at = placeForNewKey(section, segment);
    const QString full = segment.name;
    m_segments.insert(at, std::move(segment));
    // The lines after the new one have moved down by one. The new key was
    // absent until now, so its line is the one that wins.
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
    // The keys are inserted one after another where the first new key would
    // be.
    QList<ini::Segment> added;
    added.reserve(entries.size());
    for (const auto &[key, text] : entries)
        added.append(ini::keySegment(fullKey(section, key), key, text));
    const qsizetype at = placeForNewKey(section, added.front());
    QList<ini::Segment> segments;
    segments.reserve(m_segments.size() + added.size());
    for (qsizetype i = 0; i < at; ++i)
        segments.append(std::move(m_segments[i]));
    for (ini::Segment &segment : added)
        segments.append(std::move(segment));
    for (qsizetype i = at; i < m_segments.size(); ++i)
        segments.append(std::move(m_segments[i]));
    m_segments = std::move(segments);
    // When a key is given twice the later line wins, as Qt's class reads it.
    m_indexed = false;
    m_nextInsert = {section, at + entries.size()};
}

qsizetype IniDocument::placeForNewKey(const QString &section, ini::Segment &segment)
{
    // A quit adds a section's keys one after another, each right after the
    // previous one.
    const bool sameSection = m_nextInsert.second >= 0 && m_nextInsert.first == section;
    const QString prefix = sameSection || section.isEmpty() ? QString() : section + u'/';
    qsizetype at = sameSection ? m_nextInsert.second : endOfSection(prefix);
    // A line added at the end must not become part of the file's last line.
    if ((at < 0 || at == m_segments.size()) && !m_segments.isEmpty())
        ini::closeOpenEnd(m_segments.back());
    if (at < 0) {
        // A new section is added at the very end, after the file's last
        // comments.
        ini::Segment header = ini::headerSegment(section, prefix, std::exchange(m_tail, QByteArray()));
        ini::startOnOwnLine(m_segments, m_segments.size(), header);
        m_segments.append(std::move(header));
        at = m_segments.size();
    }
    ini::startOnOwnLine(m_segments, at, segment);
    return at;
}

bool IniDocument::removeKeys(const std::function<bool(const QString &)> &matches)
{
    bool removed = false;
    for (ini::Segment &s : m_segments) {
        if (s.kind == ini::Segment::Key && matches(s.name)) {
            // The line is removed with any quote or escape it left open; the
            // comments and blank lines before it stay.
            ini::Segment kept;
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
    for (ini::Segment &s : m_segments) {
        if (s.kind == ini::Segment::Header && s.name.startsWith(prefix))
            s.removed = true;
    }
    return removeKeys([&](const QString &name) { return name.startsWith(prefix) || name == section; });
}

} // namespace qv
