#pragma once

#include "settings/IniWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace qv
{

// One INI file as text that can be changed in place. Every byte of the file
// is kept: a change rewrites only the lines of the keys it touches, so
// sections and keys the program never writes come back exactly as they were,
// whatever their encoding, comments or layout.
//
// Lines are read as Qt's settings class reads them (IniReader.h), values and
// keys are escaped in its INI dialect (IniEscaping.h), so text values written
// by either read the same through both, and new lines are written by
// IniWriter.h.
//
// Qt's class parses sections on demand, so what one of its lookups finds can
// depend on the lookups made before it. This document always reads a key as
// Qt's class does once every section is parsed (which is also what it writes
// back): of several lines with the same key, the last one in the section
// whose name sorts last wins.
class IniDocument
{
public:
    IniDocument() = default;
    static IniDocument parse(QByteArrayView bytes);

    // The file's bytes.
    QByteArray toBytes() const;

    // The value of section/key as Qt's settings class reads it, or an
    // invalid variant when the key is absent.
    QVariant value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;
    // The values of the keys (section, key) in a file's bytes, as value()
    // would read them from parse(bytes), without building the document.
    static QList<QVariant> valuesIn(QByteArrayView bytes, const QList<std::pair<QString, QString>> &keys);
    // Whether the keys of a section (and of its subsections) in a file's
    // bytes are exactly these, in this order, with these texts, as
    // replaceSection() leaves them.
    static bool sectionReadsAs(QByteArrayView bytes, const QString &section,
                               const QList<std::pair<QString, QString>> &entries);

    // Replaces the key's line in place, or adds it at the end of its
    // section, adding the section at the end of the file when needed.
    void setValue(const QString &section, const QString &key, const QString &text);
    // Removes the section as removeSection() does and adds these keys, in
    // this order, where the first new key would be inserted. When a key is
    // given twice, the later line wins.
    void replaceSection(const QString &section, const QList<std::pair<QString, QString>> &entries);
    // Removes every line of the key; false when it was absent.
    bool removeKey(const QString &section, const QString &key);
    // Removes every key of the section (and of its subsections) with their
    // lines; false when it had none. The section keeps its position for keys
    // set later.
    bool removeSection(const QString &section);

private:
    static QString fullKey(const QString &section, const QString &key);
    // Where a new key of the section is inserted. Adds the section's header
    // at the end when it has none, and closes a quote or escape the file's
    // last line leaves open. The segment gets a line break before it when
    // it needs one.
    qsizetype placeForNewKey(const QString &section, ini::Segment &segment);
    // Removes the lines of every key whose full name matches.
    bool removeKeys(const std::function<bool(const QString &)> &matches);
    qsizetype lastIndexOf(const QString &full) const;
    // Where a new key of the section is inserted; -1 when a named section
    // has no header.
    qsizetype endOfSection(const QString &prefix) const;

    QList<ini::Segment> m_segments;
    // Each key's winning line, rebuilt when first needed after a removal.
    mutable QHash<QString, qsizetype> m_index;
    mutable bool m_indexed = false;
    // The index after the last key added, with its section: where the next
    // key added to that section is inserted.
    std::pair<QString, qsizetype> m_nextInsert{QString(), -1};
    QByteArray m_tail; // the bytes after the last line: blank lines, comments
};

} // namespace qv
