#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace qv
{

// The keys and texts, in order, that replace everything a section holds.
struct SectionReplacement {
    QString section;
    QList<std::pair<QString, QString>> entries;

    friend bool operator==(const SectionReplacement &, const SectionReplacement &) = default;
};

// The per-user settings store of one application: text values addressed by
// section and key. Nothing reaches the disk before flush().
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // The stored text, or defaultText when the key or its section is absent.
    virtual QString read(const QString &section, const QString &key,
                         const QString &defaultText = QString()) const = 0;
    // Creates the section and key as needed and replaces any value there.
    virtual bool save(const QString &section, const QString &key, const QString &text) = 0;
    // Removes one key; false when it was absent.
    virtual bool deleteKey(const QString &section, const QString &key) = 0;
    // Removes a section with all its keys; false when it was absent.
    virtual bool deleteSection(const QString &section) = 0;
    // The section's keys become these (key, text) pairs, in this order, and
    // every other key in it is removed. When a key is given twice, the later
    // text wins.
    virtual void replaceSection(const QString &section, const QList<std::pair<QString, QString>> &entries)
    {
        deleteSection(section);
        for (const auto &[key, text] : entries)
            save(section, key, text);
    }
    // Prepares for a flush that follows soon, while the caller waits for
    // something else; a store may take its lock and read its file now.
    virtual void prepareFlush() {}
    // Writes every change so far to disk as one atomic replacement. On
    // failure the file on disk is as it was, the changes are kept for the
    // next flush and errorString() says why.
    virtual bool flush() = 0;
    // Why the last flush failed, naming the file.
    virtual QString errorString() const = 0;
};

} // namespace qv
