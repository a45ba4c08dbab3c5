// The program's languages: which one the user's locale chooses, the texts
// the user sees in each, Qt's own texts in the file dialog, and the English
// translation file, which must translate every text of the program.
#include "TestEnv.h"

#include "picture/PictureLoader.h"
#include "poster/PictureView.h"
#include "poster/PosterWindow.h"
#include "resources/Language.h"
#include "resources/UiText.h"
#include "ui/QtPrompts.h"
#include "ui/TransparencyDialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

using namespace qv;

// QTest::addColumn and QFETCH carry a Language column by its metatype, which this declares. The
// macro has to stand at global scope, ahead of the first column of that type, so the name is
// written with its namespace.
Q_DECLARE_METATYPE(qv::Language)

namespace
{

// --- What the user sees ------------------------------------------------------

// Where a text is shown, as a table row refers to it.
enum class Shown {
    Menu,       // a poster menu's item, by object name
    Dialog,     // a transparency dialog's control, by object name; empty: its title
    OpenDialog, // what the open command asks the file dialog for: "title", "filter 1", "filter 2"
    Message,    // a message the program shows: "low opacity" at start, "poster limit" at the 256th
    Text,       // a text of resources/UiText.h, by its function's name
};

// One row of the table below. How the key is read depends on `where`, and shownText() does that
// reading. The strings are the source's own bytes: addShownRows() decodes the key as Latin-1 and
// both texts as UTF-8.
struct ShownText {
    Shown where;
    const char *key;
    const char *japanese; // as the program's sources have it
    const char *english;
};

// Every text the user sees, in both languages. The Japanese ones are the
// program's own texts, byte for byte.
const ShownText ShownTexts[] = {
    {Shown::Menu, "mnuContext", "右クリックコンテキスト", "Context Menu"},
    {Shown::Menu, "mnuOpen", "ファイルを開く(&O)", "&Open Picture..."},
    {Shown::Menu, "mnuNewPoster", "新しいポスターを開く(&A)", "&New Poster"},
    {Shown::Menu, "mnuRecentFiles", "最近開いたファイル(&R)", "&Recent Files"},
    {Shown::Menu, "mnuRecentDel", "最近使ったファイルの削除(&D)", "&Clear Recent Files"},
    {Shown::Menu, "mnuUseBlend", "半透明化を使用(&B)", "&Translucent"},
    {Shown::Menu, "mnuSettingPlace", "張り付く位置(&P)", "&Placement"},
    {Shown::Menu, "mnuOnTop", "常に一番手前(&A)", "&Always in Front"},
    {Shown::Menu, "mnuOnDesktop", "デスクトップ(&D)", "On the &Desktop"},
    {Shown::Menu, "mnuOnFree", "指定なし(&N)", "&Free"},
    {Shown::Menu, "mnuSetting", "透明度の設定(&S)", "&Set Opacity..."},
    {Shown::Menu, "mnuAbout", "Quillmere Veilpane について(&A)", "&About Quillmere Veilpane"},
    {Shown::Menu, "mnuAboutVersion", "バージョン項目", "Version"},
    {Shown::Menu, "mnuAboutPosterNo", "現在のポスターの番号:", "This poster's number:"},
    {Shown::Menu, "mnuAboutPosterCnt", "表示されているポスターの数:", "Posters shown:"},
    {Shown::Menu, "mnuAboutWeb", "Quillmere のウェブサイトを開く(&W)", "Visit the Quillmere &Website"},
    {Shown::Menu, "mnuAboutMail", "作者にメールを送る(&M)", "&Mail the Author"},
    {Shown::Menu, "mnuClosePoster", "このポスターを閉じる(&C)", "&Close This Poster"},
    {Shown::Menu, "mnuExit", "Quillmere Veilpane の終了(&X)", "E&xit Quillmere Veilpane"},
    {Shown::Dialog, "", "透明度の設定 - Quillmere Veilpane", "Opacity - Quillmere Veilpane"},
    {Shown::Dialog, "Label1", "透明度の設定(&L) :", "Opacity &level:"},
    {Shown::Dialog, "ChkRealTimeBlend", "設定時、表示している画像の透明度も変える(&R)",
     "Apply to the poster in &real time"},
    {Shown::Dialog, "cmdCancel", "キャンセル", "Cancel"},
    {Shown::Dialog, "cmdOK", "更新", "OK"},
    {Shown::OpenDialog, "title", "画像ファイルを開く", "Open Picture File"},
    {Shown::OpenDialog, "filter 1", "JPEG ファイル (*.jpg,*.jpeg)", "JPEG files (*.jpg,*.jpeg)"},
    {Shown::OpenDialog, "filter 2", "ビットマップファイル (*.bmp)", "Bitmap files (*.bmp)"},
    {Shown::Message, "low opacity",
     "前回終了時の透明度が2%以下になっています。画像が認識不可能になってしまう可能性があります\r\n"
     "自動的に10%に設定します。",
     "The opacity saved at the last quit is 2% or less, which may leave the picture impossible to see.\r\n"
     "It is set to 10% instead."},
    {Shown::Message, "poster limit", "ポスターを貼ることの出来る数は255枚までです",
     "No more than 255 posters can be pinned."},
    {Shown::Message, "poster limit title", "ポスター数の上限 - Quillmere Veilpane",
     "Poster Limit - Quillmere Veilpane"},
    {Shown::Text, "openFailed", "ファイルが見つからないか、無効なファイルです",
     "The file was not found or is not a valid picture."},
    {Shown::Text, "pictureTooLarge",
     "画像が大きすぎて開けません。\r\nポスターの画像が使えるメモリは合わせて 512 MB までで、残りは 96 MB "
     "です。",
     "The picture is too large to open.\r\nThe posters' pictures may take 512 MB of memory in all, and 96 MB "
     "of it "
     "are left."},
    {Shown::Text, "chosenFileMissing", "ファイルが見つからないか無効なファイルです",
     "The file was not found or is not a valid file."},
    {Shown::Text, "storeNotSaved",
     "ポスターの情報を保存できませんでした。前回保存した内容はそのまま残っています。\r\n\r\ndisk full",
     "The posters could not be saved. What was saved before is kept as it was.\r\n\r\ndisk full"},
    {Shown::Text, "storeNotSavedTitle", "保存できません - Quillmere Veilpane",
     "Cannot Save - Quillmere Veilpane"},
    {Shown::Text, "posterCountCaption", "表示されているのポスターの数: ", "Posters shown: "},
    {Shown::Text, "posterNumberCaption", "現在のポスターの番号: ", "This poster's number: "},
    {Shown::Text, "versionCaption", "Quillmere Veilpane Version %1.%2 Revision %3",
     "Quillmere Veilpane Version %1.%2 Revision %3"},
    {Shown::Text, "appTitle", "Quillmere Veilpane", "Quillmere Veilpane"},
};

// Finds a UiText function by name and calls it. An unknown name gives a marker text with the name
// in it, so the row fails on the comparison and says which key was wrong.
QString uiText(const QString &name)
{
    using Text = QString (*)();
    // The table is built once, so it holds functions and not their results: a stored QString would
    // keep the language of the first call for all later rows. The lambdas fix the arguments that
    // the expected texts contain: 512 and 96 MB, and "disk full".
    static const QHash<QString, Text> texts{
        {QStringLiteral("openFailed"), &text::openFailed},
        {QStringLiteral("pictureTooLarge"), [] { return text::pictureTooLarge(512, 96); }},
        {QStringLiteral("chosenFileMissing"), &text::chosenFileMissing},
        {QStringLiteral("storeNotSaved"), [] { return text::storeNotSaved(QStringLiteral("disk full")); }},
        {QStringLiteral("storeNotSavedTitle"), &text::storeNotSavedTitle},
        {QStringLiteral("posterCountCaption"), &text::posterCountCaption},
        {QStringLiteral("posterNumberCaption"), &text::posterNumberCaption},
        {QStringLiteral("versionCaption"), &text::versionCaption},
        {QStringLiteral("appTitle"), &text::appTitle},
    };
    // value() gives a null pointer for a name that is not in the table, which the next line tests
    // before the call.
    const Text text = texts.value(name);
    return text ? text() : QStringLiteral("(no text %1)").arg(name);
}

// The text as the program shows it in the language whose translations are
// installed.
QString shownText(Shown where, const QString &key)
{
    // The cases build their menu, dialog or environment anew on each call, after the caller has
    // installed a language. A widget kept from an earlier row could still show the texts of that
    // row's language.
    switch (where) {
    case Shown::Menu: {
        // The owner is declared first so that it outlives the menu. The items are looked up below
        // it, as its descendants.
        QWidget owner;
        PosterMenu menu(&owner);
        // The root is a menu with a title and not an item with a text, so its key is compared here
        // before the search among the actions.
        if (key == menu.root().objectName())
            return menu.root().title();
        const QAction *action = owner.findChild<QAction *>(key);
        return action ? action->text() : QStringLiteral("(no item %1)").arg(key);
    }
    // The texts are read after the poster's own command for the dialog has run, the way a user
    // reaches it.
    case Shown::Dialog: {
        TestEnv env;
        env.start();
        env.table->openPoster(0)->runCommand(MenuItem::TransparencyDialog);
        TransparencyDialog &dialog = env.table->transparencyDialog();
        // An empty key names no control. It stands for the window title and is settled before the
        // searches by object name.
        if (key.isEmpty())
            return dialog.windowTitle();
        // Labels and buttons have no common base class with a text(), so the name is tried as one
        // and then as the other.
        if (const auto *label = dialog.findChild<QLabel *>(key))
            return label->text();
        if (const auto *button = dialog.findChild<QAbstractButton *>(key))
            return button->text();
        return QStringLiteral("(no control %1)").arg(key);
    }
    case Shown::OpenDialog: {
        TestEnv env;
        env.start();
        env.table->openPoster(0)->runCommand(MenuItem::Open);
        // Exactly one request is expected. The check also guards constFirst(), which must not be
        // called on an empty list; a wrong count comes back as a marker text.
        if (env.prompts.fileRequests.size() != 1)
            return QStringLiteral("(%1 open dialogs)").arg(env.prompts.fileRequests.size());
        const OpenFileRequest &request = env.prompts.fileRequests.constFirst();
        if (key == QLatin1String("title"))
            return request.title;
        // The number after the space, made zero-based: "filter 2" gives "2", then index 1. A key
        // without a number gives 0 and then -1, which the range check turns into a marker text.
        const int filter = key.section(QLatin1Char(' '), 1).toInt() - 1;
        return filter >= 0 && filter < request.filters.size() ? request.filters.at(filter).label
                                                              : QStringLiteral("(no filter %1)").arg(key);
    }
    case Shown::Message: {
        TestEnv env;
        if (key == QLatin1String("low opacity")) {
            // The seeded setting must be in place before start(), because this message comes up
            // during the start.
            env.seed({QStringLiteral("Setting/BlendFunction0=5")});
            env.start();
        } else {
            // As many posters as the program makes, then one more.
            env.seed({QStringLiteral("Setting/PosterCount=%1").arg(PosterTable::NewPosterLimit)});
            // The start brings back the seeded number of posters, so the single newPoster() after
            // it is the one over the limit. Both the "poster limit" and the "poster limit title"
            // rows come through here.
            env.start();
            env.table->newPoster();
        }
        // One message and no more: a second one, at the start or afterwards, fails the row instead
        // of going unnoticed.
        if (env.prompts.messages.size() != 1)
            return QStringLiteral("(%1 messages)").arg(env.prompts.messages.size());
        const ScriptedPrompts::Message &message = env.prompts.messages.constFirst();
        // "poster limit title" ends in " title" and gives the message's title; "poster limit" and
        // "low opacity" give its text.
        return key.endsWith(QLatin1String(" title")) ? message.title : message.text;
    }
    case Shown::Text:
        return uiText(key);
    }
    // Reached only by a value that is no enumerator, which the compiler cannot rule out since the
    // tests cast `where` back from an int.
    return QString();
}

// A text as a row's tag: its line breaks written as escapes.
QByteArray tagText(const QString &text)
{
    // Works on a copy, as the argument is const. A CR LF pair becomes the four characters \r\n,
    // which keeps a tag on one line in the test's output.
    QString tag = text;
    tag.replace(QLatin1String("\r"), QLatin1String("\\r")).replace(QLatin1String("\n"), QLatin1String("\\n"));
    return tag.toUtf8();
}

// Used for row tags. The result is a string literal, so the pointer stays valid for as long as the
// program runs.
const char *languageName(Language language)
{
    return language == Language::English ? "English" : "Japanese";
}

// The order of the columns is the order in which addShownRows() streams its values, so the two
// must change together. `where` travels as an int because Shown has no metatype declaration; the
// tests cast it back.
void addShownColumns()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<int>("where");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
}

// Adds a row for each entry of ShownTexts, with the text of the given language as the expected
// one.
void addShownRows(Language language)
{
    for (const ShownText &row : ShownTexts) {
        const char *expected = language == Language::English ? row.english : row.japanese;
        // The tag carries the Japanese text in both languages, as in "English: cmdOK 更新", so the
        // two runs of an entry are easy to match. An empty key is written as "title". The
        // temporary byte array behind constData() lives until the end of the full statement, long
        // enough for the tag to be formatted.
        QTest::addRow("%s: %s %s", languageName(language), row.key[0] ? row.key : "title",
                      tagText(QString::fromUtf8(row.japanese)).constData())
            << language << int(row.where) << QString::fromLatin1(row.key) << QString::fromUtf8(expected);
    }
}

// --- The translation file ----------------------------------------------------

const QString SourceDir = QStringLiteral(QV_SOURCE_DIR);

QString translationFile()
{
    return SourceDir + QStringLiteral("/translations/veilpane_en.ts");
}

// One message element of the translation file. A field whose element is absent stays empty, so a
// message with no translation element fails everyTranslationFinished() on its empty text.
struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // the translation's type: empty when finished
};

// The text of the reader's current element, with lupdate's <byte
// value="xd"/> decoded for the characters XML cannot contain.
QString elementText(QXmlStreamReader &xml)
{
    // Expects the reader on the element's start and leaves it on the element's end, which the
    // caller's readNextStartElement() loop depends on.
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
            bool ok = false;
            // Drops the leading "x" and reads the rest as hexadecimal: "xd" gives "d", then 13,
            // the carriage return. A value that is not a number becomes U+FFFD, so the text
            // matches no literal of the sources.
            const uint code = xml.attributes().value(QLatin1String("value")).mid(1).toUInt(&ok, 16);
            text += ok ? QChar(char16_t(code)) : QChar(QChar::ReplacementCharacter);
        } else if (xml.isEndElement() && xml.name() != QLatin1String("byte")) {
            break;
        }
    }
    return text;
}

// Reads the whole translation file in one pass. `error` is written only on failure, so callers
// pass an empty string and test it afterwards. After an XML error the list holds the messages read
// up to that point.
QList<Message> readTranslations(QString *error)
{
    QList<Message> messages;
    QFile file(translationFile());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A context's name comes before its messages, so the last name read applies to the
        // messages that follow.
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            Message message{context, {}, {}, {}};
            // The loop ends at the message's own end element. This works only if each child is
            // consumed up to its end, which elementText() and skipCurrentElement() both do.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    message.source = elementText(xml);
                } else if (xml.name() == QLatin1String("translation")) {
                    // The attributes belong to the reader's current start element, so they are
                    // read before elementText() moves it on.
                    message.type = xml.attributes().value(QLatin1String("type")).toString();
                    message.translation = elementText(xml);
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages.append(message);
        }
    }
    // A malformed file also makes atEnd() true, so the loop's end alone does not tell a complete
    // read from a broken one.
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// The string literals of a C++ source that contain non-ASCII characters,
// with adjacent literals joined as the compiler joins them and their escapes
// decoded. Comments and character literals are skipped.
QStringList nonAsciiLiterals(const QString &source)
{
    // A small scanner with one literal pending at a time. White space and comments leave it
    // pending, so a following literal is appended to it; any other code ends it through flush().
    QStringList found;
    QString literal;
    bool inLiteral = false; // a literal, perhaps continued by the next one
    qsizetype i = 0;
    const qsizetype n = source.size();
    // Ends the pending literal and keeps it if a character is 0x80 or above: "更新" is kept, "cmdOK"
    // is dropped. With no literal pending it changes nothing.
    auto flush = [&] {
        if (inLiteral) {
            bool ascii = true;
            for (const QChar c : std::as_const(literal))
                ascii = ascii && c.unicode() < 0x80;
            if (!ascii)
                found.append(literal);
        }
        literal.clear();
        inLiteral = false;
    };
    while (i < n) {
        const QChar c = source.at(i);
        // Stops at the line break and does not flush, so literals on two lines are still joined
        // when a comment stands between them.
        if (c == QLatin1Char('/') && i + 1 < n && source.at(i + 1) == QLatin1Char('/')) {
            while (i < n && source.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && source.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') && !(i > 0 && source.at(i - 1).isLetterOrNumber())) {
            // A character literal, or a digit separator when it follows a digit.
            for (++i; i < n && source.at(i) != QLatin1Char('\''); ++i) {
                // Skips the escaped character, so that '\'' ends at its last quote. Passing over
                // the whole character literal also keeps '"' from opening a string.
                if (source.at(i) == QLatin1Char('\\'))
                    ++i;
            }
            ++i;
            flush();
        } else if (c == QLatin1Char('"')) {
            // The branch consumes the literal up to its closing quote, so two slashes inside a
            // string are never taken for a comment.
            inLiteral = true;
            for (++i; i < n && source.at(i) != QLatin1Char('"'); ++i) {
                QChar d = source.at(i);
                if (d == QLatin1Char('\\') && i + 1 < n) {
                    const QChar e = source.at(++i);
                    // The three named escapes become their control characters, and any other
                    // escaped character stands for itself, as in \" and \\. The line breaks have
                    // to be decoded because elementText() decodes them too, and the texts are
                    // compared exactly.
                    d = e == QLatin1Char('n')   ? QChar(u'\n')
                        : e == QLatin1Char('r') ? QChar(u'\r')
                        : e == QLatin1Char('t') ? QChar(u'\t')
                                                : e;
                }
                literal += d;
            }
            ++i;
        } else {
            // "a" "b" gives the one text ab, while the comma in "a", "b" flushes between them and
            // gives two.
            if (!c.isSpace())
                flush();
            ++i;
        }
    }
    // A source that ends in a literal has nothing after it to flush it.
    flush();
    return found;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot's namesake ending in _data first to
// fill its table, so the two names of a pair must stay in step. A test with a table runs once for
// each row; englishAccessKeys() has none and runs once.
class LanguageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
    void shownTexts_data();
    void shownTexts();
    void userLocale_data();
    void userLocale();
    void englishAccessKeys();
    void builtInPictureHint_data();
    void builtInPictureHint();
    void qtDialogTexts_data();
    void qtDialogTexts();
    void everyTranslationFinished_data();
    void everyTranslationFinished();
    void everyTextInTheTranslation_data();
    void everyTextInTheTranslation();
};

// The rows pin down how the list is read: from the front, the first entry that settles the
// language wins. English and Japanese entries settle it, C and POSIX settle it as Japanese, and
// other languages are passed over. A list that settles nothing gives Japanese.
void LanguageTest::choice_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<Language>("language");
    const auto ja = Language::Japanese;
    const auto en = Language::English;
    // As QLocale::system().uiLanguages() returns them for the given environment.
    QTest::newRow("no locale, C or POSIX") << QStringList{QStringLiteral("C")} << ja;
    QTest::newRow("POSIX by name") << QStringList{QStringLiteral("POSIX")} << ja;
    QTest::newRow("nothing at all") << QStringList{} << ja;
    QTest::newRow("ja_JP.UTF-8") << QStringList{QStringLiteral("ja-JP"), QStringLiteral("ja-Jpan-JP"),
                                                QStringLiteral("ja")}
                                 << ja;
    QTest::newRow("en_US.UTF-8") << QStringList{QStringLiteral("en-US"), QStringLiteral("en-Latn-US"),
                                                QStringLiteral("en")}
                                 << en;
    QTest::newRow("en_GB.UTF-8") << QStringList{QStringLiteral("en-GB"), QStringLiteral("en-Latn-GB"),
                                                QStringLiteral("en")}
                                 << en;
    QTest::newRow("en alone") << QStringList{QStringLiteral("en")} << en;
    // The language is recognized with either separator, the hyphen of the other rows or this
    // underscore.
    QTest::newRow("en_AU written with an underscore") << QStringList{QStringLiteral("en_AU")} << en;
    QTest::newRow("de_DE.UTF-8: no translation")
        << QStringList{QStringLiteral("de-DE"), QStringLiteral("de-Latn-DE"), QStringLiteral("de")} << ja;
    QTest::newRow("zh_TW.UTF-8: no translation")
        << QStringList{QStringLiteral("zh-TW"), QStringLiteral("zh-Hant-TW"), QStringLiteral("zh")} << ja;
    // The three French entries are passed over and "en" decides, although English is not the
    // user's first wish.
    QTest::newRow("LANGUAGE=fr:en: the first one the program speaks")
        << QStringList{QStringLiteral("fr"), QStringLiteral("fr-Latn-FR"), QStringLiteral("fr-FR"),
                       QStringLiteral("en"), QStringLiteral("en-Latn-US"), QStringLiteral("en-US")}
        << en;
    QTest::newRow("LANGUAGE=ja:en") << QStringList{QStringLiteral("ja"), QStringLiteral("ja-Jpan-JP"),
                                                   QStringLiteral("ja-JP"), QStringLiteral("en")}
                                    << ja;
    QTest::newRow("LANGUAGE=en:ja") << QStringList{QStringLiteral("en"), QStringLiteral("en-Latn-US"),
                                                   QStringLiteral("en-US"), QStringLiteral("ja")}
                                    << en;
    QTest::newRow("LANGUAGE=de:ja") << QStringList{QStringLiteral("de"), QStringLiteral("ja")} << ja;
    // C counts as a choice of Japanese and is not skipped as an unknown language would be, so the
    // "en" after it has no effect.
    QTest::newRow("C before English") << QStringList{QStringLiteral("C"), QStringLiteral("en")} << ja;
    QTest::newRow("a name that is no language, then English")
        << QStringList{QStringLiteral("xx-YY"), QStringLiteral("en")} << en;
}

// The list is passed in as an argument, so these rows do not depend on the locale the test runs
// under. userLocale() covers the real environment.
void LanguageTest::choice()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(Language, language);
    QCOMPARE(languageFor(uiLanguages), language);
}

void LanguageTest::shownTexts_data()
{
    addShownColumns();
    addShownRows(Language::Japanese);
    addShownRows(Language::English);
}

void LanguageTest::shownTexts()
{
    QFETCH(Language, language);
    QFETCH(int, where);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Installed before shownText() builds the widgets, and kept in a named local so that it lasts
    // until their texts have been read.
    const Translations translations(language);
    QCOMPARE(shownText(Shown(where), key), expected);
}

// The language chosen from the test's environment, as the program chooses
// it at start. CTest runs this under each locale with the expected language
// (see tests/unit/CMakeLists.txt).
void LanguageTest::userLocale_data()
{
    addShownColumns();
    // Only the value "en" selects the English rows. Without the variable the Japanese rows are
    // still made, and userLocale() skips them.
    addShownRows(qgetenv("QV_EXPECTED_LANGUAGE") == "en" ? Language::English : Language::Japanese);
}

void LanguageTest::userLocale()
{
    QFETCH(Language, language);
    QFETCH(int, where);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Comes before the comparisons, since in an ordinary run the machine's locale may choose
    // either language.
    if (qEnvironmentVariableIsEmpty("QV_EXPECTED_LANGUAGE"))
        QSKIP("Runs under a locale with QV_EXPECTED_LANGUAGE set (ja or en)");
    // Checked ahead of the text, so that a wrong choice of language is reported as such and not as
    // a wrong text.
    QCOMPARE(userLanguage(), language);
    const Translations translations(userLanguage());
    QCOMPARE(shownText(Shown(where), key), expected);
}

// The built-in picture's hint line is in the language the program speaks.
void LanguageTest::builtInPictureHint_data()
{
    // The second picture is the other language's, which must not be the one shown.
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("artwork");
    QTest::addColumn<QString>("otherArtwork");
    QTest::newRow("Japanese") << Language::Japanese << QStringLiteral(":/veilpane/poster.jpg")
                              << QStringLiteral(":/veilpane/poster-en.jpg");
    QTest::newRow("English") << Language::English << QStringLiteral(":/veilpane/poster-en.jpg")
                             << QStringLiteral(":/veilpane/poster.jpg");
}

void LanguageTest::builtInPictureHint()
{
    QFETCH(Language, language);
    QFETCH(QString, artwork);
    QFETCH(QString, otherArtwork);
    const Translations translations(language);
    TestEnv env;
    // Both sides of the comparisons are brought to one pixel format, because QImage treats images
    // of different formats as unequal even when they look the same.
    const QImage shown =
        env.start().openPoster(0)->pictureView().picture().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, qv::loadArtwork(artwork, "JPEG").convertToFormat(QImage::Format_RGB32));
    // Without this, two identical artwork files would pass for both languages.
    QVERIFY(shown != qv::loadArtwork(otherArtwork, "JPEG").convertToFormat(QImage::Format_RGB32));
}

// In English each menu level has one item per access key, so that a key
// always chooses its item; every item with a key in Japanese has one.
void LanguageTest::englishAccessKeys()
{
    // Built before the English translations are installed, so this menu has the Japanese texts of
    // the sources to compare with.
    QWidget japaneseOwner;
    PosterMenu japanese(&japaneseOwner);
    const Translations translations(Language::English);
    QWidget englishOwner;
    PosterMenu english(&englishOwner);

    // findChildren() does not return the object it is called on, so the root is put in by hand.
    QList<QMenu *> levels{&english.root()};
    levels += english.root().findChildren<QMenu *>();
    // Pins the root and three submenus. A new submenu has to change this number, and a search that
    // missed one fails here instead of checking less.
    QCOMPARE(levels.size(), 4);
    for (const QMenu *level : std::as_const(levels)) {
        // Starts empty for each level, because a letter may return in another menu: "&About
        // Quillmere Veilpane" and "&Always in Front" both use A.
        QHash<int, QString> keys;
        for (const QAction *action : level->actions()) {
            if (action->isSeparator())
                continue;
            // The object name is the same in both languages and pairs an English item with its
            // Japanese one.
            const QAction *source = japaneseOwner.findChild<QAction *>(action->objectName());
            QVERIFY(source);
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            // The letters may differ between the languages; what must agree is whether there is a
            // key at all.
            QVERIFY2(key.isEmpty() == QKeySequence::mnemonic(source->text()).isEmpty(),
                     qPrintable(action->text() + QStringLiteral(" for ") + source->text()));
            if (key.isEmpty())
                continue;
            // mnemonic() gives Alt with the letter, and key() leaves the letter: "&Open
            // Picture..." is stored under O.
            const int code = int(key[0].key());
            QVERIFY2(!keys.contains(code),
                     qPrintable(QStringLiteral("%1 and %2 in %3 share a key")
                                    .arg(keys.value(code), action->text(), level->objectName())));
            keys.insert(code, action->text());
        }
        // A level where no item had a key would have passed the loop with no clash tested.
        QVERIFY(!keys.isEmpty());
    }
}

// Qt's own texts in the file dialog follow the program's language: in
// Japanese they come from Qt's translation (qt6-translations-l10n), in
// English they are Qt's own.
void LanguageTest::qtDialogTexts_data()
{
    // The english column is the expected text in the English rows. The Japanese rows carry it too
    // but do not compare it.
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("control"); // an object name; "Open" and "Cancel": the buttons
    QTest::addColumn<QString>("english");
    for (const Language language : {Language::Japanese, Language::English}) {
        const QByteArray name = languageName(language);
        QTest::newRow(name + ": look in")
            << language << QStringLiteral("lookInLabel") << QStringLiteral("Look in:");
        QTest::newRow(name + ": file name")
            << language << QStringLiteral("fileNameLabel") << QStringLiteral("File &name:");
        QTest::newRow(name + ": files of type")
            << language << QStringLiteral("fileTypeLabel") << QStringLiteral("Files of type:");
        QTest::newRow(name + ": open") << language << QStringLiteral("Open") << QStringLiteral("&Open");
        QTest::newRow(name + ": cancel") << language << QStringLiteral("Cancel") << QStringLiteral("Cancel");
    }
}

void LanguageTest::qtDialogTexts()
{
    QFETCH(Language, language);
    QFETCH(QString, control);
    QFETCH(QString, english);
    // Without Qt's translation file the dialog would stay English, which depends on the machine
    // and not on the program, so the row is skipped and not failed.
    if (language == Language::Japanese && !QFile::exists(Translations::qtTextsFile(language)))
        QSKIP("Qt's Japanese translation is not installed (Debian: qt6-translations-l10n)");
    const Translations translations(language);
    if (language == Language::Japanese)
        QVERIFY(translations.hasQtTexts());

    QString shown;
    bool seen = false;
    // openFile() does not return until the dialog closes, so the inspection is queued beforehand
    // and runs from the dialog's own event loop. The locals it captures by reference are still
    // alive then.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Closes the dialog on each way out from here, including a failed QVERIFY, which returns
        // from the lambda. With the dialog left open, openFile() would not come back.
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        const QWidget *widget = nullptr;
        // The Open and Cancel controls are found by their role in the button box. For a label's
        // name the role is NoButton, which gives a null pointer, and the search by object name
        // takes over.
        if (const auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
            widget = buttons->button(control == QLatin1String("Open")     ? QDialogButtonBox::Open
                                     : control == QLatin1String("Cancel") ? QDialogButtonBox::Cancel
                                                                          : QDialogButtonBox::NoButton);
        if (!widget)
            widget = dialog->findChild<QWidget *>(control);
        QVERIFY(widget);
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            shown = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            shown = button->text();
        // A QVERIFY that fails inside the lambda leaves only the lambda. The flag lets the test
        // tell that the inspection ran to its end.
        seen = true;
    });
    // The dialog as the open command makes it.
    QtPrompts prompts;
    OpenFileRequest request;
    request.title = text::openDialogTitle();
    request.filters = {{text::jpegFilter(), {QStringLiteral("*.jpg")}}};
    // The rejected dialog yields no file, so the result must be false.
    QVERIFY(!prompts.openFile(nullptr, request));
    QVERIFY(seen);
    if (language == Language::English) {
        QCOMPARE(shown, english);
    } else {
        // Qt's Japanese wording is not the program's to fix, so one character of hiragana,
        // katakana (U+3040 to U+30FF) or kanji (U+4E00 to U+9FFF) is enough. An English text has
        // none and fails.
        static const QRegularExpression kanaOrKanji(
            QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
        QVERIFY2(shown.contains(kanaOrKanji), qPrintable(shown));
    }
}

void LanguageTest::everyTranslationFinished_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("type");
    QString error;
    const QList<Message> messages = readTranslations(&error);
    QVERIFY2(error.isEmpty(), qPrintable(translationFile() + QStringLiteral(": ") + error));
    // A floor and not an exact count, as the file may hold more messages than the table has rows.
    // It allows one fewer, and stops a nearly empty file from passing with few rows.
    QVERIFY(messages.size() >= int(std::size(ShownTexts)) - 1);
    for (const Message &m : messages)
        QTest::newRow((m.context.toUtf8() + ": " + tagText(m.source)).constData())
            << m.source << m.translation << m.type;
}

// Every text of the translation file is translated, and its English keeps
// what the program relies on: the access key, the number placeholders, the
// line breaks, and the trailing space of a caption that a number follows.
void LanguageTest::everyTranslationFinished()
{
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(QString, type);
    // For a message still marked unfinished, the failure reads "the translation is unfinished".
    QVERIFY2(type.isEmpty(), qPrintable(QStringLiteral("the translation is %1").arg(type)));
    QVERIFY(!translation.trimmed().isEmpty());
    QCOMPARE(QKeySequence::mnemonic(translation).isEmpty(), QKeySequence::mnemonic(source).isEmpty());
    // mnemonic() looks for one access key, so the count is needed to catch a further ampersand
    // that the translation added or lost.
    QCOMPARE(translation.count(QLatin1Char('&')), source.count(QLatin1Char('&')));
    static const QRegularExpression place(QStringLiteral("%\\d"));
    QStringList sourcePlaces, translationPlaces;
    for (const auto &m : place.globalMatch(source))
        sourcePlaces << m.captured();
    for (const auto &m : place.globalMatch(translation))
        translationPlaces << m.captured();
    // Sorted because a translation may change the word order: "%2 of %1" still matches a source
    // with %1 before %2. Repeated placeholders remain in the lists, so their number counts as
    // well.
    sourcePlaces.sort();
    translationPlaces.sort();
    QCOMPARE(translationPlaces, sourcePlaces);
    QCOMPARE(translation.count(QLatin1String("\r\n")), source.count(QLatin1String("\r\n")));
    QCOMPARE(translation.endsWith(QLatin1Char(' ')), source.endsWith(QLatin1Char(' ')));
    // The count above does not notice a break that moved from the end into the middle of the text.
    QCOMPARE(translation.endsWith(QLatin1String("\r\n")), source.endsWith(QLatin1String("\r\n")));
}

void LanguageTest::everyTextInTheTranslation_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    int files = 0;
    // The build passes the program's folders as one comma-separated list. Each is searched with
    // its subfolders, and each literal found becomes a row.
    for (const QString &folder : QStringLiteral(QV_PROGRAM_FOLDERS).split(QLatin1Char(','))) {
        QDirIterator it(SourceDir + QLatin1Char('/') + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            ++files;
            // Cuts the source directory and the slash after it, which leaves a path such as
            // ui/QtPrompts.h for the tag and the failure message.
            const QString name = file.fileName().mid(SourceDir.size() + 1);
            for (const QString &text : nonAsciiLiterals(QString::fromUtf8(file.readAll())))
                QTest::newRow((name.toUtf8() + ": " + tagText(text)).constData()) << name << text;
        }
    }
    // Files are counted whether or not they hold such a literal. A wrong folder list would
    // otherwise make few rows or none, and the test would pass without having looked.
    QVERIFY(files > 20);
}

// Every Japanese text in the program's sources is shown to the user, so it
// must be in the translation file: in a translate call that lupdate has
// seen. A text added without one, or added since lupdate last ran (the
// update_translations build target), fails here.
void LanguageTest::everyTextInTheTranslation()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    // Filled by the first row and kept for the later ones, so the file is not parsed again for
    // each literal. The context is left out: a text counts as present whichever context holds it.
    static QSet<QString> sources;
    if (sources.isEmpty()) {
        QString error;
        for (const Message &m : readTranslations(&error))
            sources.insert(m.source);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // The match is exact, on the joined and decoded literal, so a changed space or line break in
    // the source needs a new run of lupdate as much as a new text does.
    QVERIFY2(sources.contains(text),
             qPrintable(QStringLiteral("%1: \"%2\" is not in %3: give it a translate call, run the build's "
                                       "update_translations target and write its English there")
                            .arg(file, text, translationFile())));
}

// Makes the QApplication that the widgets in these tests need and runs the slots. The moc output
// is included below it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
