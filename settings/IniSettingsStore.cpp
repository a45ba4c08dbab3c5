#include "settings/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace qv
{

QString IniSettingsStore::defaultPath(const QString &application)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(application + QStringLiteral(".ini"));
}

IniSettingsStore::IniSettingsStore(const QString &filePath) : m_settings(filePath, QSettings::IniFormat)
{
    removeStaleTemporaries(filePath);
}

void IniSettingsStore::removeStaleTemporaries(const QString &filePath)
{
    // A write replaces the file by renaming a complete temporary copy over
    // it; a process killed before the rename leaves that copy behind. While
    // we hold the store's lock nobody is writing, so every copy is stale.
    QLockFile lock(filePath + QStringLiteral(".lock"));
    if (!lock.tryLock(0))
        return;
    const QFileInfo info(filePath);
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QDir dir = info.dir();
    const auto entries = dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString &name : entries) {
        if (name != info.fileName() + QStringLiteral(".lock"))
            QFile::remove(dir.filePath(name));
    }
}

QString IniSettingsStore::fullKey(const QString &section, const QString &key) const
{
    return section + QLatin1Char('/') + key;
}

QString IniSettingsStore::read(const QString &section, const QString &key, const QString &defaultText) const
{
    const QVariant value = m_settings.value(fullKey(section, key));
    if (!value.isValid())
        return defaultText;
    // A hand-edited value with commas reads back as a list; keep its text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool IniSettingsStore::save(const QString &section, const QString &key, const QString &text)
{
    m_settings.setValue(fullKey(section, key), text);
    return true;
}

bool IniSettingsStore::deleteKey(const QString &section, const QString &key)
{
    const QString full = fullKey(section, key);
    if (!m_settings.contains(full))
        return false;
    m_settings.remove(full);
    return true;
}

bool IniSettingsStore::deleteSection(const QString &section)
{
    if (!m_settings.childGroups().contains(section))
        return false;
    m_settings.remove(section);
    return true;
}

bool IniSettingsStore::flush()
{
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}

} // namespace qv
