#pragma once

#include <QStringList>
#include <QTranslator>

namespace qv
{

// The languages the program supports. Japanese is its own language: every
// text is written in it (resources/UiText.h), so Japanese needs no
// translation of the program's texts.
enum class Language { Japanese, English };

// The language for a user who prefers uiLanguages, most preferred first, as
// QLocale::uiLanguages() returns them ("en-US", "ja", "C"). The first one
// the program supports wins. The C locale (no language at all) and a list
// with no supported language give Japanese.
Language languageFor(const QStringList &uiLanguages);

// The language of the user who started the program, from the environment
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), as Qt reads it.
Language userLanguage();

// The language the program uses now: that of the current Translations
// object, or Japanese while there is none.
Language currentLanguage();

// The resource path of the built-in picture whose hint line is in the
// current language.
QString builtInPicturePath();

// The program's translation and Qt's own (for the file dialog and the
// message boxes' buttons) for one language, installed in the application
// while this object exists. The application must be created first. Qt's
// translations are a separate package; when its file is missing, Qt's texts
// stay in English.
class Translations
{
public:
    explicit Translations(Language language);
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // Whether Qt's own translation for the language was found and installed.
    bool hasQtTexts() const { return m_qtInstalled; }
    // The file that Qt's own translation for a language is loaded from.
    static QString qtTextsFile(Language language);

private:
    QTranslator m_program;
    QTranslator m_qt;
    Language m_language;
    bool m_programInstalled = false;
    bool m_qtInstalled = false;
};

} // namespace qv
