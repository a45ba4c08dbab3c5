#pragma once

#include "core/FileLock.h"
#include "settings/IniDocument.h"
#include "settings/SettingsStore.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

namespace qv
{

// The store as one INI file per user, with sections as INI groups. A flush
// takes the file's lock (waiting a bounded time), reads the file again,
// applies the changes made since the last flush and replaces the whole file.
// Changes that others made to keys this program did not touch are kept, and
// a failed write leaves the old file unchanged.
class IniSettingsStore : public SettingsStore
{
public:
    // How long a flush waits for another writer's lock.
    static constexpr int DefaultLockTimeoutMs = 3000;
    // A larger file was not written by this program and is left alone.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // The file for an application: $XDG_CONFIG_HOME/<application>.ini
    // (~/.config/<application>.ini when the variable is not set).
    static QString defaultPath(const QString &application);

    // Creates the folder for filePath when it is missing (a new user's
    // ~/.config), readable by the user alone; false when that fails.
    static bool makeFolderFor(const QString &filePath);

    explicit IniSettingsStore(const QString &filePath, int lockTimeoutMs = DefaultLockTimeoutMs);

    QString read(const QString &section, const QString &key,
                 const QString &defaultText = QString()) const override;
    bool save(const QString &section, const QString &key, const QString &text) override;
    bool deleteKey(const QString &section, const QString &key) override;
    bool deleteSection(const QString &section) override;
    void replaceSection(const QString &section, const QList<std::pair<QString, QString>> &entries) override;
    // Takes the file's lock and reads the file for the flush that follows,
    // which releases the lock.
    void prepareFlush() override;
    bool flush() override;
    QString errorString() const override { return m_error; }

    // Why the file could not be read when the store was opened; empty when
    // it was read or did not exist.
    QString loadError() const { return m_loadError; }

private:
    struct Change {
        enum Kind { Set, RemoveKey, RemoveSection, ReplaceSection } kind;
        QString section;
        QString key;
        QString text;
        QList<std::pair<QString, QString>> entries; // for ReplaceSection
    };
    // What a flush reads under the lock: the file's bytes with the lock
    // held, or why there are none.
    struct Prepared {
        std::unique_ptr<FileLock> lock;
        std::optional<QByteArray> onDisk;
        QString error;
    };
    Prepared lockAndRead() const;
    static void apply(IniDocument &doc, const Change &change);
    // Applies the pending changes that are not yet in m_doc.
    void catchUp() const;
    // The file's bytes (empty when it does not exist), or nothing when it
    // cannot be read.
    std::optional<QByteArray> readFile(QString &error) const;
    bool writeFile(const QByteArray &bytes, QString &error) const;
    // Whether bytes, when read back, hold every pending change. A file whose
    // own text would swallow or hide the new lines is not written over.
    bool readsBackAsChanged(const QByteArray &bytes) const;
    QString problem(const QString &reason) const;

    QString m_path;
    int m_lockTimeoutMs;
    // The file as last read or written, with the pending changes up to
    // m_applied on top.
    mutable IniDocument m_doc;
    // The file's bytes as last read or written, behind that document; when
    // m_reread is set, the document is rebuilt from them first.
    std::optional<QByteArray> m_base;
    mutable bool m_reread = false;
    QList<Change> m_pending;
    mutable qsizetype m_applied = 0;
    std::optional<Prepared> m_prepared;
    QString m_error;
    QString m_loadError;
};

} // namespace qv
