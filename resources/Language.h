#pragma once

#include <QStringList>
#include <QTranslator>

namespace qv
{

// The languages the program speaks. Japanese is its own: every text is
// written in it (resources/UiText.h), so it needs no translation of the
// program's texts.
enum class Language { Japanese, English };

// The language for a user who reads the languages of uiLanguages, the one
// wanted most first, as QLocale::uiLanguages() gives them ("en-US", "ja",
// "C"). The first of them the program speaks wins; the C locale (no
// language at all), and a list naming none the program speaks, get
// Japanese.
Language languageFor(const QStringList &uiLanguages);

// The language of the user who started the program, from the environment
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), as Qt reads it.
Language userLanguage();

// The language the program speaks now: that of the Translations object that
// lives, Japanese while there is none.
Language currentLanguage();

// The resource path of the built-in picture, whose hint line is written in
// the language the program speaks now.
QString builtInPicturePath();

// The program's translation and Qt's own (the file dialog's, the message
// boxes' buttons) for one language, installed in the application while this
// object lives. The application must exist first. Qt's translations are a
// separate package: when its file is missing, Qt's texts stay English.
class Translations
{
public:
    explicit Translations(Language language);
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // Whether Qt's own translation for the language was found and installed.
    bool hasQtTexts() const { return m_qtInstalled; }
    // The file Qt's own translation for a language is read from.
    static QString qtTextsFile(Language language);

private:
    QTranslator m_program;
    QTranslator m_qt;
    Language m_language;
    bool m_programInstalled = false;
    bool m_qtInstalled = false;
};

} // namespace qv
