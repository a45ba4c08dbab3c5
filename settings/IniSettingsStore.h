#pragma once

#include "settings/SettingsStore.h"

#include <QSettings>

namespace qv
{

// The store as one INI file per user: sections are INI groups.
class IniSettingsStore : public SettingsStore
{
public:
    // The file for an application: $XDG_CONFIG_HOME/<application>.ini
    // (~/.config/<application>.ini when the variable is not set).
    static QString defaultPath(const QString &application);

    explicit IniSettingsStore(const QString &filePath);

    QString read(const QString &section, const QString &key,
                 const QString &defaultText = QString()) const override;
    bool save(const QString &section, const QString &key, const QString &text) override;
    bool deleteKey(const QString &section, const QString &key) override;
    bool deleteSection(const QString &section) override;
    bool flush() override;

    QString filePath() const { return m_settings.fileName(); }

private:
    static void removeStaleTemporaries(const QString &filePath);
    QString fullKey(const QString &section, const QString &key) const;

    mutable QSettings m_settings;
};

} // namespace qv
