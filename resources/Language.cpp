#include "resources/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>

namespace qv
{

namespace
{
// The language code used in the names of the translation files.
QString code(Language language)
{
    switch (language) {
    case Language::English:
        return QStringLiteral("en");
    case Language::Japanese:
        break;
    }
    return QStringLiteral("ja");
}

// The language of the installed translations; like the translators, there
// is one per process.
Language g_current = Language::Japanese;
} // namespace

Language languageFor(const QStringList &uiLanguages)
{
    for (const QString &name : uiLanguages) {
        // The C and POSIX locales name no language, so use the program's own.
        if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
            return Language::Japanese;
        // Only the language part counts: with "fr-FR", "en-GB" the French entry falls to default
        // and the loop goes on to return English.
        switch (QLocale(name).language()) {
        case QLocale::Japanese:
            return Language::Japanese;
        case QLocale::English:
            return Language::English;
        default:
            break;
        }
    }
    return Language::Japanese;
}

Language userLanguage()
{
    return languageFor(QLocale::system().uiLanguages());
}

Language currentLanguage()
{
    return g_current;
}

QString builtInPicturePath()
{
    switch (g_current) {
    case Language::English:
        return QStringLiteral(":/veilpane/poster-en.jpg");
    case Language::Japanese:
        break;
    }
    return QStringLiteral(":/veilpane/poster.jpg");
}

QString Translations::qtTextsFile(Language language)
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        .filePath(QStringLiteral("qtbase_%1.qm").arg(code(language)));
}

Translations::Translations(Language language) : m_language(g_current)
{
    g_current = language;
    // Built into the program from translations/veilpane_<code>.ts.
    if (language != Language::Japanese) {
        m_programInstalled =
            m_program.load(QStringLiteral(":/veilpane/translations/veilpane_%1.qm").arg(code(language))) &&
            QCoreApplication::installTranslator(&m_program);
    }
    m_qtInstalled = m_qt.load(qtTextsFile(language)) && QCoreApplication::installTranslator(&m_qt);
}

Translations::~Translations()
{
    g_current = m_language;
    if (m_qtInstalled)
        QCoreApplication::removeTranslator(&m_qt);
    if (m_programInstalled)
        QCoreApplication::removeTranslator(&m_program);
}

} // namespace qv
