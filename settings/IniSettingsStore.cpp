#include "settings/IniSettingsStore.h"

#include "settings/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

#include <optional>
#include <utility>

namespace qv
{

namespace
{

// Follows a chain of symbolic links; false when it loops.
bool resolvesWithoutLoop(const QString &path)
{
    QFileInfo info(path);
    for (int hops = 0; hops < 40; ++hops) {
        if (!info.isSymLink())
            return true;
        info.setFile(info.symLinkTarget());
    }
    return false;
}

QString lockProblem(const FileLock &lock, FileLock::Result result)
{
    switch (result) {
    case FileLock::Result::HeldElsewhere:
        if (const qint64 pid = lock.holder())
            return QStringLiteral("the file is locked by another program (process %1)").arg(pid);
        return QStringLiteral("the file is locked by another program");
    case FileLock::Result::NotALock:
        return QStringLiteral(
            "its lock file cannot be taken (something that is not a lock stands in its place)");
    case FileLock::Result::NoPermission:
        return QStringLiteral("its lock file cannot be created (no permission to write in the folder)");
    default:
        return QStringLiteral("its lock file cannot be taken (%1)").arg(lock.errorString());
    }
}

} // namespace

QString IniSettingsStore::defaultPath(const QString &application)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(application + QStringLiteral(".ini"));
}

IniSettingsStore::IniSettingsStore(const QString &filePath, int lockTimeoutMs)
    : m_path(filePath), m_lockTimeoutMs(lockTimeoutMs)
{
    // The file is replaced whole by every writer, so it reads consistently
    // without the lock.
    if (auto bytes = readFile(m_loadError)) {
        m_doc = IniDocument::parse(*bytes);
        m_base = std::move(bytes);
    }
}

QString IniSettingsStore::problem(const QString &reason) const
{
    return m_path + QStringLiteral(": ") + reason;
}

std::optional<QByteArray> IniSettingsStore::readFile(QString &error) const
{
    const QFileInfo info(m_path);
    if (!resolvesWithoutLoop(m_path)) {
        error = problem(QStringLiteral("it is a symbolic link that leads back to itself"));
        return std::nullopt;
    }
    if (!info.exists())
        return QByteArray();
    if (!info.isFile()) {
        error = problem(QStringLiteral("it is not a regular file"));
        return std::nullopt;
    }
    if (info.size() > MaxFileSize) {
        error = problem(QStringLiteral("it is too large to be a store of this program"));
        return std::nullopt;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = problem(file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize) {
        error = problem(file.error() != QFileDevice::NoError ? file.errorString()
                                                             : QStringLiteral("it is too large"));
        return std::nullopt;
    }
    return bytes;
}

bool IniSettingsStore::writeFile(const QByteArray &bytes, QString &error) const
{
    const QString failure = replaceFile(m_path, bytes);
    if (failure.isEmpty())
        return true;
    error = problem(failure);
    return false;
}

void IniSettingsStore::apply(IniDocument &doc, const Change &change)
{
    switch (change.kind) {
    case Change::Set:
        doc.setValue(change.section, change.key, change.text);
        break;
    case Change::RemoveKey:
        doc.removeKey(change.section, change.key);
        break;
    case Change::RemoveSection:
        doc.removeSection(change.section);
        break;
    case Change::ReplaceSection:
        doc.replaceSection(change.section, change.entries);
        break;
    }
}

void IniSettingsStore::catchUp() const
{
    if (m_reread) {
        m_doc = IniDocument::parse(*m_base);
        m_reread = false;
    }
    for (; m_applied < m_pending.size(); ++m_applied)
        apply(m_doc, m_pending[m_applied]);
}

QString IniSettingsStore::read(const QString &section, const QString &key, const QString &defaultText) const
{
    catchUp();
    const QVariant value = m_doc.value(section, key);
    if (!value.isValid())
        return defaultText;
    // A hand-edited value with commas reads back as a list; keep its text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool IniSettingsStore::save(const QString &section, const QString &key, const QString &text)
{
    // Applied to the file read again at the flush, and to this store's
    // document only when it is next read.
    m_pending.append(Change{Change::Set, section, key, text, {}});
    return true;
}

bool IniSettingsStore::deleteKey(const QString &section, const QString &key)
{
    catchUp();
    if (!m_doc.contains(section, key))
        return false;
    m_pending.append(Change{Change::RemoveKey, section, key, {}, {}});
    return true;
}

bool IniSettingsStore::deleteSection(const QString &section)
{
    catchUp();
    if (!m_doc.removeSection(section))
        return false;
    m_pending.append(Change{Change::RemoveSection, section, {}, {}, {}});
    ++m_applied;
    return true;
}

void IniSettingsStore::replaceSection(const QString &section,
                                      const QList<std::pair<QString, QString>> &entries)
{
    m_pending.append(Change{Change::ReplaceSection, section, {}, {}, entries});
}

namespace
{

// Whether the key section/key lies in the section with the given prefix
// ("name/"), or is the section's own name.
bool fallsIn(const QString &section, const QString &key, const QString &prefix)
{
    if (section.size() + 1 == prefix.size() && prefix.startsWith(section))
        return true;
    if (section.startsWith(prefix))
        return true;
    if (!section.isEmpty() && !prefix.startsWith(section + u'/'))
        return false;
    const QString full = section.isEmpty() ? key : section + u'/' + key;
    return full.size() + 1 == prefix.size() ? prefix.startsWith(full) : full.startsWith(prefix);
}

// The text, or absence, that a flush's changes leave for each key they
// name.
class ExpectedTexts
{
public:
    // The keys of the sections with these prefixes are skipped, because a
    // section replaced whole is checked line by line.
    explicit ExpectedTexts(QStringList replacedPrefixes) : m_replacedPrefixes(std::move(replacedPrefixes)) {}

    void expect(const QString &section, const QString &key, std::optional<QString> text)
    {
        for (const QString &prefix : std::as_const(m_replacedPrefixes)) {
            if (fallsIn(section, key, prefix))
                return;
        }
        qsizetype &slot = m_slotOf[{section, key}];
        if (slot == 0) {
            m_keys.append({section, key});
            m_texts.append(std::move(text));
            slot = m_keys.size();
        } else {
            m_texts[slot - 1] = std::move(text);
        }
    }
    // Every key of the section expected so far is now absent.
    void expectRemoved(const QString &section)
    {
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i].first == section)
                m_texts[i] = std::nullopt;
        }
    }
    // Whether the file's bytes read as expected.
    bool readIn(const QByteArray &bytes) const
    {
        if (m_keys.isEmpty())
            return true;
        const QList<QVariant> values = IniDocument::valuesIn(bytes, m_keys);
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            const QVariant &value = values[i];
            if (value.isValid() != m_texts[i].has_value())
                return false;
            if (m_texts[i] && (value.typeId() != QMetaType::QString || value.toString() != *m_texts[i]))
                return false;
        }
        return true;
    }

private:
    QStringList m_replacedPrefixes;
    QList<std::pair<QString, QString>> m_keys;
    QList<std::optional<QString>> m_texts;
    QHash<std::pair<QString, QString>, qsizetype> m_slotOf; // one past the key's index, 0 for none yet
};

} // namespace

bool IniSettingsStore::readsBackAsChanged(const QByteArray &bytes) const
{
    // The sections replaced whole by the last changes (the quit's posters)
    // are checked line by line against their entries. Every other change is
    // checked key by key, except keys of those sections, which the
    // replacement overrides.
    qsizetype byKey = m_pending.size();
    QStringList replacedPrefixes;
    while (byKey > 0) {
        const Change &change = m_pending[byKey - 1];
        const QString prefix = change.section + u'/';
        if (change.kind != Change::ReplaceSection || change.section.isEmpty() ||
            replacedPrefixes.contains(prefix))
            break;
        replacedPrefixes.append(prefix);
        --byKey;
    }
    ExpectedTexts expected(replacedPrefixes);
    for (qsizetype i = 0; i < byKey; ++i) {
        const Change &change = m_pending[i];
        switch (change.kind) {
        case Change::Set:
            expected.expect(change.section, change.key, change.text);
            break;
        case Change::RemoveKey:
            expected.expect(change.section, change.key, std::nullopt);
            break;
        case Change::RemoveSection:
            expected.expectRemoved(change.section);
            break;
        case Change::ReplaceSection:
            expected.expectRemoved(change.section);
            for (const auto &[key, text] : change.entries)
                expected.expect(change.section, key, text);
            break;
        }
    }
    for (qsizetype i = byKey; i < m_pending.size(); ++i) {
        if (!IniDocument::sectionReadsAs(bytes, m_pending[i].section, m_pending[i].entries))
            return false;
    }
    return expected.readIn(bytes);
}

bool IniSettingsStore::makeFolderFor(const QString &filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

IniSettingsStore::Prepared IniSettingsStore::lockAndRead() const
{
    Prepared prepared;
    if (!makeFolderFor(m_path)) {
        prepared.error = problem(QStringLiteral("its folder cannot be made"));
        return prepared;
    }
    auto lock = std::make_unique<FileLock>(m_path + QStringLiteral(".lock"));
    const FileLock::Result locked = lock->lock(m_lockTimeoutMs);
    if (locked != FileLock::Result::Taken) {
        prepared.error = problem(lockProblem(*lock, locked));
        return prepared;
    }
    prepared.onDisk = readFile(prepared.error);
    if (prepared.onDisk)
        prepared.lock = std::move(lock);
    return prepared;
}

void IniSettingsStore::prepareFlush()
{
    if (!m_prepared)
        m_prepared = lockAndRead();
}

bool IniSettingsStore::flush()
{
    // Declared before the lock, so that what the flush leaves behind is
    // freed after the lock is released.
    IniDocument spentDocument;
    QList<Change> spentChanges;
    // A lock taken by prepareFlush() is released at the end, whatever the
    // flush does.
    std::optional<Prepared> ahead = std::exchange(m_prepared, std::nullopt);
    if (m_pending.isEmpty())
        return true;
    const Prepared prepared = ahead ? std::move(*ahead) : lockAndRead();
    if (!prepared.onDisk) {
        m_error = prepared.error;
        return false;
    }
    // What is on disk now, with this run's changes on top, so that keys
    // others wrote meanwhile are kept.
    const std::optional<QByteArray> &onDisk = prepared.onDisk;
    // When the file is unchanged since this store last read or wrote it,
    // the store's document already is that file with the changes on top.
    const bool unchanged = onDisk == m_base;
    QByteArray bytes;
    if (unchanged) {
        catchUp();
        bytes = m_doc.toBytes();
    } else {
        IniDocument changed = IniDocument::parse(*onDisk);
        for (const Change &change : std::as_const(m_pending))
            apply(changed, change);
        bytes = changed.toBytes();
        spentDocument = std::move(changed);
    }
    if (!readsBackAsChanged(bytes)) {
        m_error = problem(QStringLiteral(
            "its text is damaged so that new lines would not read back; it was left as it is"));
        return false;
    }
    if (!writeFile(bytes, m_error))
        return false;
    // The document is rebuilt from the new file when next needed (after the
    // quit's flush, never).
    spentDocument = std::exchange(m_doc, IniDocument());
    m_base = bytes;
    m_reread = true;
    spentChanges = std::exchange(m_pending, {});
    m_applied = 0;
    m_error.clear();
    return true;
}

} // namespace qv
