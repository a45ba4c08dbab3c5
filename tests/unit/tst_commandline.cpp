// The command line: what each argument asks for, the pictures it names made
// absolute, and the autostart entry --autostart writes and removes.
#include "TestEnv.h"
#include "Version.h"
#include "app/Autostart.h"
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace qv;
using Action = CommandLine::Action;

// QTest's data columns carry values through Qt's meta-type system, and this registers the enum
// with it. The macro specialises a Qt template, so it has to stay at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace
{

// Parses an Exec value as a launcher does under the Desktop Entry rules:
// first the file's string escapes, then the arguments, split at blanks
// outside double quotes, where \" \` \$ \\ mean the character itself, then
// %% for %. Returns nothing when the value breaks a rule (an unknown escape,
// a reserved character outside quotes, a field code, an unclosed quote).
std::optional<QStringList> readExec(const QString &value)
{
    // The first pass undoes only the file's escapes and writes to a new string, so the second pass
    // can treat the backslashes that remain as quoting. For "/opt/a\\\\b/qv", four backslashes
    // become two here, and the quoted-text branch below turns those two into one.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            text += value[i];
            continue;
        }
        // A backslash at the very end has nothing to escape. The check has to come before the
        // switch, which reads value[i] after the step forward.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's':
            text += QLatin1Char(' ');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case '\\':
            text += QLatin1Char('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    // The blank is missing from this list because it separates arguments and has its own branch.
    // The characters listed are refused only outside quotes: a bare it's fails at the apostrophe,
    // while "it's" is read whole.
    const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString argument;
    // inArgument tells an empty argument from none at all. A pair of quotes with nothing between
    // them sets it while argument stays empty, so one empty string is added, whereas two blanks in
    // a row add nothing.
    bool inArgument = false, quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                // The size test comes first so that text[i] is not read past the end. Any other
                // character after the backslash makes the whole value invalid; the backslash is
                // not kept as a literal.
                if (++i == text.size() || !QStringLiteral("\"`$\\").contains(text[i]))
                    return std::nullopt;
                argument += text[i];
            } else {
                argument += c;
            }
        } else if (c == QLatin1Char(' ')) {
            if (inArgument)
                arguments << argument;
            argument.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            // A quote adds no character and does not start a new argument, so a"b c"d is read as
            // the single argument ab cd.
            quoted = inArgument = true;
        } else if (reserved.contains(c)) {
            return std::nullopt;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    // Arguments are otherwise added only when a blank follows them, so the last one has to be
    // added here.
    if (inArgument)
        arguments << argument;
    // Percent signs are expanded last, on each finished argument. For example, 100%%/%%f becomes
    // 100%/%f, while a single %f or a % at the end makes the whole value invalid, because the
    // tests expect a path and no field codes.
    for (QString &each : arguments) {
        QString expanded;
        for (qsizetype i = 0; i < each.size(); ++i) {
            if (each[i] != QLatin1Char('%')) {
                expanded += each[i];
            } else if (i + 1 < each.size() && each[i + 1] == QLatin1Char('%')) {
                expanded += QLatin1Char('%');
                ++i;
            } else {
                return std::nullopt;
            }
        }
        each = expanded;
    }
    return arguments;
}

// The raw value of a key in an entry; nothing when the key is absent.
std::optional<QString> entryValue(const QByteArray &entry, const QByteArray &key)
{
    // The key has to stand at the start of the line and be followed by =, so asking for Exec does
    // not match a TryExec line. The first match wins and groups are not told apart, which is why
    // some tests also count the keys and group headers.
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith(key + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return std::nullopt;
}

// The raw Exec line of an entry.
QString execLine(const QByteArray &entry)
{
    // An absent Exec line gives an empty string, which readExec turns into an empty list. That
    // still differs from the one-argument list the tests compare with, so a missing line fails
    // them.
    return entryValue(entry, "Exec").value_or(QString());
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a failed comparison
// shows whether the file was unreadable or merely empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The tests hand this to the parser as the current folder, so the expected paths do not depend on
// where the test program is started.
const QString Folder = QStringLiteral("/home/user/pictures");

} // namespace

// QTest calls each private slot as a test, apart from the ones ending in _data, which fill the
// table for the slot of the same name; that slot then runs once per row. A new test has to be
// declared here as a slot, or it will not run.
class CommandLineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void helpListsTheOptions();
    void versionComesFromTheBuild();

    void execArgument_data();
    void execArgument();
    void execArgumentRefusesControlCharacters();
    void entryStartsTheProgram();
    void entryNamesTheProgramFile_data();
    void entryNamesTheProgramFile();
    void entryPath_data();
    void entryPath();
    void enableWritesTheEntry();
    void enableFailureKeepsWhatWasThere_data();
    void enableFailureKeepsWhatWasThere();
    void enableInReadOnlyFolder();
    void disable_data();
    void disable();
};

void CommandLineTest::parse_data()
{
    // Each row below streams its values in the order of these columns, so a new column needs a
    // value in every row at the same place.
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<QString>("folder");        // the current folder
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<QString>("error"); // part of the error message for Wrong

    const QStringList none;
    QTest::newRow("nothing: the posters") << none << Folder << Action::Run << none << false << QString();
    QTest::newRow("--help") << QStringList{"--help"} << Folder << Action::Help << none << false << QString();
    QTest::newRow("-h") << QStringList{"-h"} << Folder << Action::Help << none << false << QString();
    QTest::newRow("-?") << QStringList{"-?"} << Folder << Action::Help << none << false << QString();
    // Help is expected to win although it comes last, and the picture named before it is dropped.
    QTest::newRow("--help before pictures and --version")
        << QStringList{"a.jpg", "--version", "--help"} << Folder << Action::Help << none << false
        << QString();
    QTest::newRow("--version") << QStringList{"--version"} << Folder << Action::Version << none << false
                               << QString();
    QTest::newRow("-v") << QStringList{"-v"} << Folder << Action::Version << none << false << QString();
    // An unknown option spoils the whole line: the valid a.jpg after it must not show up in
    // pictures.
    QTest::newRow("unknown long option") << QStringList{"--bogus", "a.jpg"} << Folder << Action::Wrong << none
                                         << false << QStringLiteral("Unknown option 'bogus'");
    QTest::newRow("unknown short option") << QStringList{"-x"} << Folder << Action::Wrong << none << false
                                          << QStringLiteral("Unknown option 'x'");
    QTest::newRow("--autostart on") << QStringList{"--autostart", "on"} << Folder << Action::Autostart << none
                                    << true << QString();
    // Off gives the same false that autostart has in the rows without the option. Only the action
    // tells "switch it off" from "not asked".
    QTest::newRow("--autostart=off") << QStringList{"--autostart=off"} << Folder << Action::Autostart << none
                                     << false << QString();
    QTest::newRow("--autostart with another word")
        << QStringList{"--autostart", "yes"} << Folder << Action::Wrong << none << false
        << QStringLiteral("--autostart takes on or off, not 'yes'");
    QTest::newRow("--autostart without a word")
        << QStringList{"--autostart"} << Folder << Action::Wrong << none << false
        << QStringLiteral("Missing value after '--autostart'");
    QTest::newRow("--autostart with pictures")
        << QStringList{"--autostart", "on", "a.jpg"} << Folder << Action::Wrong << none << false
        << QStringLiteral("--autostart takes no pictures");
    QTest::newRow("--paste") << QStringList{"--paste"} << Folder << Action::Run << none << false << QString();
    QTest::newRow("--capture") << QStringList{"--capture"} << Folder << Action::Run << none << false
                               << QString();
    QTest::newRow("--paste with pictures") << QStringList{"--paste", "a.jpg"} << Folder << Action::Wrong
                                           << none << false << QStringLiteral("--paste takes no pictures");
    // The options are given in the opposite order to the message, so the wording must not depend
    // on which came first.
    QTest::newRow("--paste and --capture")
        << QStringList{"--capture", "--paste"} << Folder << Action::Wrong << none << false
        << QStringLiteral("--paste and --capture cannot be given together");
    // Relative names are joined to the folder and nothing more: ../e.bmp stays
    // /home/user/pictures/../e.bmp. Shortening it to /home/user/e.bmp would fail this row, and
    // could name another file if pictures were a symbolic link.
    QTest::newRow("pictures, relative and absolute")
        << QStringList{"a.jpg", "sub/b c.png", "/elsewhere/d.gif", "../e.bmp", "./f.jpg"} << Folder
        << Action::Run
        << QStringList{"/home/user/pictures/a.jpg", "/home/user/pictures/sub/b c.png", "/elsewhere/d.gif",
                       "/home/user/pictures/../e.bmp", "/home/user/pictures/./f.jpg"}
        << false << QString();
    QTest::newRow("names with newlines, quotes and percent signs")
        << QStringList{"new\nline.jpg", "\"q\" 100%.png", "ポスター.jpg"} << Folder << Action::Run
        << QStringList{"/home/user/pictures/new\nline.jpg", "/home/user/pictures/\"q\" 100%.png",
                       "/home/user/pictures/ポスター.jpg"}
        << false << QString();
    // Everything after -- is a picture, so --help is joined to the folder here and the action
    // stays Run.
    QTest::newRow("after --, a name like an option")
        << QStringList{"--", "-x.jpg", "--help"} << Folder << Action::Run
        << QStringList{"/home/user/pictures/-x.jpg", "/home/user/pictures/--help"} << false << QString();
    // The words xcb, 1a2b and :1 are values of the options before them and must not be taken for
    // pictures. -style=fusion carries its value itself and -reverse has none, which leaves a.jpg
    // as the only picture.
    QTest::newRow("Qt's own options are Qt's")
        << QStringList{"-platform", "xcb",   "-style=fusion", "-reverse", "-session",
                       "1a2b",      "a.jpg", "-display",      ":1"}
        << Folder << Action::Run << QStringList{"/home/user/pictures/a.jpg"} << false << QString();
    // One empty argument rejects the line as a whole, including the good name before it.
    QTest::newRow("an empty argument") << QStringList{"a.jpg", ""} << Folder << Action::Wrong << none << false
                                       << QStringLiteral("an empty argument names no picture");
    // An empty folder stands for a current folder that is not known. An absolute picture does not
    // need it, so the line is still accepted; the last row shows the relative case, which is an
    // error.
    QTest::newRow("no current folder, an absolute picture")
        << QStringList{"/p/a.jpg"} << QString() << Action::Run << QStringList{"/p/a.jpg"} << false
        << QString();
    QTest::newRow("--toggle") << QStringList{"--toggle"} << Folder << Action::Run << none << false
                              << QString();
    QTest::newRow("--toggle with a picture")
        << QStringList{"--toggle", "a.jpg"} << Folder << Action::Wrong << none << false
        << QStringLiteral("--toggle takes no pictures.");
    QTest::newRow("no current folder, a relative picture")
        << QStringList{"a.jpg"} << QString() << Action::Wrong << none << false
        << QStringLiteral("the current folder is not known, so 'a.jpg' cannot be found");
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(CommandLine::Action, action);
    QFETCH(QStringList, pictures);
    QFETCH(bool, autostart);
    QFETCH(QString, error);
    // The parser expects the program's name as the first element, as in argv, so it is put in
    // front of each row's arguments.
    const CommandLine line =
        parseCommandLine(QStringList{QStringLiteral("/usr/bin/quillmere-veilpane")} + arguments, folder);
    QCOMPARE(line.action, action);
    QCOMPARE(line.pictures, pictures);
    QCOMPARE(line.autostart, autostart);
    // The expected value is worked out from the arguments instead of a column, and only an exact
    // one-word list counts. The rows that combine --paste, --capture or --toggle with something
    // else are errors and expect Nothing. A new accepted row that combines one of them with other
    // arguments would need a change here.
    const CommandLine::Then then =
        arguments == QStringList{QStringLiteral("--paste")}     ? CommandLine::Then::Paste
        : arguments == QStringList{QStringLiteral("--capture")} ? CommandLine::Then::Capture
        : arguments == QStringList{QStringLiteral("--toggle")}  ? CommandLine::Then::Toggle
                                                                : CommandLine::Then::Nothing;
    QCOMPARE(line.then, then);
    // The row's text is matched only as the start of the message, after the program's prefix; the
    // hint about --help has to be its last line.
    if (action == Action::Wrong) {
        QVERIFY2(line.error.startsWith(QStringLiteral("quillmere-veilpane: ") + error),
                 qPrintable(line.error));
        QVERIFY2(
            line.error.endsWith(QStringLiteral("\nTry 'quillmere-veilpane --help' for more information.\n")),
            qPrintable(line.error));
    } else {
        QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
    }
    // Both sides are booleans: for Help and Version both must be false, so there is text to print,
    // and for the other actions both must be true.
    QCOMPARE(line.text.isEmpty(), action != Action::Help && action != Action::Version);
}

void CommandLineTest::helpListsTheOptions()
{
    // The program is called x here, yet the usage line must show the real name, so the text cannot
    // be built from the first argument.
    const QString help = parseCommandLine({QStringLiteral("x"), QStringLiteral("--help")}, Folder).text;
    QVERIFY2(help.startsWith(QStringLiteral("Usage: quillmere-veilpane [options] [picture...]\n")),
             qPrintable(help));
    QVERIFY(help.endsWith(QLatin1Char('\n')));
    const QStringList rows = help.split(QLatin1Char('\n'));
    // The blank at the end of each prefix matters: it makes the match cover the whole option, so a
    // longer option that merely begins the same way would not do.
    for (const char *option : {"  -h, --help, -? ", "  -v, --version ", "  --autostart <on|off> ",
                               "  --paste ", "  --capture ", "  --toggle ", "  picture "})
        QVERIFY2(std::any_of(rows.begin(), rows.end(),
                             [&](const QString &row) { return row.startsWith(QLatin1String(option)); }),
                 option);
    // Qt's own options are documented by Qt, not by this program.
    QVERIFY2(!help.contains(QLatin1String("platform")), qPrintable(help));
    // The limit applies to each row by itself. The split leaves an empty last row after the final
    // newline, which passes.
    for (const QString &row : rows)
        QVERIFY2(row.size() <= 80, qPrintable(row));
}

void CommandLineTest::versionComesFromTheBuild()
{
    const QString text = parseCommandLine({QStringLiteral("x"), QStringLiteral("--version")}, Folder).text;
    // The output is compared once with the version text and once with the four numbers joined by
    // dots, so the test also fails when the text and the numbers in the version header disagree.
    QCOMPARE(text,
             QStringLiteral("quillmere-veilpane ") + QString::fromLatin1(version::Text) + QLatin1Char('\n'));
    QCOMPARE(text, QStringLiteral("quillmere-veilpane %1.%2.%3.%4\n")
                       .arg(version::Major)
                       .arg(version::Minor)
                       .arg(version::Build)
                       .arg(version::Revision));
}

void CommandLineTest::execArgument_data()
{
    // The written column is the raw value as it stands in the file, with both layers of escaping
    // and the surrounding quotes. The quotes are expected even for a plain path.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("written"); // empty: only read back
    QTest::newRow("plain") << QStringLiteral("/usr/bin/quillmere-veilpane")
                           << QStringLiteral(R"("/usr/bin/quillmere-veilpane")");
    QTest::newRow("spaces") << QStringLiteral("/opt/my apps/qv") << QStringLiteral(R"("/opt/my apps/qv")");
    // The file's escaping comes first: four backslashes for one.
    QTest::newRow("a backslash") << QStringLiteral(R"(/opt/a\b/qv)") << QStringLiteral(R"("/opt/a\\\\b/qv")");
    // Two layers are at work: quoting turns $ into \$, then the file's escaping doubles that
    // backslash, which gives \\$.
    QTest::newRow("a dollar sign") << QStringLiteral("/opt/$HOME/qv")
                                   << QStringLiteral(R"("/opt/\\$HOME/qv")");
    QTest::newRow("double quotes") << QStringLiteral(R"(/opt/"q"/qv)")
                                   << QStringLiteral(R"("/opt/\\"q\\"/qv")");
    QTest::newRow("a backtick") << QStringLiteral("/opt/`id`/qv") << QStringLiteral(R"("/opt/\\`id\\`/qv")");
    // The path really contains %f. Without the doubling a launcher would take it for a field code
    // and put something else in its place.
    QTest::newRow("percent signs") << QStringLiteral("/opt/100%/%f/qv")
                                   << QStringLiteral(R"("/opt/100%%/%%f/qv")");
    // Here one backslash is enough: a newline needs only the file's own escape, as quoting asks
    // for nothing more inside double quotes.
    QTest::newRow("a newline and a tab")
        << QStringLiteral("/opt/a\nb\tc/qv") << QStringLiteral(R"("/opt/a\nb\tc/qv")");
    QTest::newRow("every reserved character")
        << QStringLiteral("/opt/ \t\n\"'\\><~|&;$*?#()`\r/qv") << QString();
    QTest::newRow("single quotes and a semicolon") << QStringLiteral("/opt/it's; rm -rf ~/qv") << QString();
    QTest::newRow("Japanese") << QStringLiteral("/home/ユーザー/ポスター/qv") << QString();
    // Escaped for the file alone, this would be "/opt/x\\", which the first pass turns into
    // "/opt/x\". The backslash would then swallow the closing quote, and readExec would return
    // nothing.
    QTest::newRow("a trailing backslash") << QStringLiteral("/opt/x\\") << QString();
}

void CommandLineTest::execArgument()
{
    QFETCH(QString, argument);
    QFETCH(QString, written);
    const std::optional<QString> exec = autostart::execArgument(argument);
    // This has to come before the first *exec, since reading an empty optional is undefined. A
    // failed QVERIFY leaves the function at once.
    QVERIFY(exec);
    if (!written.isEmpty())
        QCOMPARE(*exec, written);
    // A line of the file is read back as the single argument it was.
    QVERIFY(!exec->contains(QLatin1Char('\n')) && !exec->contains(QLatin1Char('\r')));
    const std::optional<QStringList> read = readExec(*exec);
    QVERIFY2(read, qPrintable(*exec));
    QCOMPARE(*read, QStringList{argument});
}

void CommandLineTest::execArgumentRefusesControlCharacters()
{
    // The file's escapes cover the blank, newline, tab, carriage return and backslash, but none of
    // these three, so no value could carry them. Both execArgument and entry must return nothing
    // instead of writing the raw character.
    for (const char16_t c : {u'\x01', u'\x1b', u'\x7f'}) {
        const QString path = QStringLiteral("/opt/a") + QChar(c) + QStringLiteral("b/qv");
        QVERIFY2(!autostart::execArgument(path), qPrintable(QString::number(int(c), 16)));
        QVERIFY(!autostart::entry(path));
    }
}

void CommandLineTest::entryStartsTheProgram()
{
    const QString program = QStringLiteral("/opt/odd $dir/quillmere-veilpane");
    const std::optional<QByteArray> entry = autostart::entry(program);
    QVERIFY(entry);
    QVERIFY(entry->startsWith("[Desktop Entry]\n"));
    const QList<QByteArray> lines = entry->split('\n');
    for (const char *line : {"Type=Application", "Name=Quillmere Veilpane"})
        QVERIFY2(lines.contains(line), entry->constData());
    // Comparing optionals also covers a value that readExec refuses: nothing is not equal to a
    // list, so the check fails without reading an empty optional.
    QCOMPARE(readExec(execLine(*entry)), std::optional(QStringList{program}));
    // One group, each key once.
    QCOMPARE(entry->count("\n["), 0);
    // The leading newline ties the match to the start of a line, so TryExec= is not counted as a
    // second Exec. In the same way the count of group headers is zero, because the one expected
    // header opens the file with no newline before it.
    QCOMPARE(entry->count("\nExec="), 1);
}

void CommandLineTest::entryNamesTheProgramFile_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("tryExec"); // TryExec names it
    QTest::newRow("plain") << QStringLiteral("/usr/bin/quillmere-veilpane") << true;
    // Only the Exec line quotes these; TryExec has no field codes.
    QTest::newRow("spaces, quotes, $ and %")
        << QStringLiteral(R"(/opt/my "apps" $x 100%/quillmere-veilpane)") << true;
    QTest::newRow("Japanese") << QStringLiteral("/home/ユーザー/ポスター/qv") << true;
    // Values a launcher would have to unescape or trim.
    QTest::newRow("a backslash") << QStringLiteral(R"(/opt/a\b/qv)") << false;
    QTest::newRow("a tab") << QStringLiteral("/opt/a\tb/qv") << false;
    QTest::newRow("a newline") << QStringLiteral("/opt/a\nb/qv") << false;
    QTest::newRow("a trailing space") << QStringLiteral("/opt/qv ") << false;
}

void CommandLineTest::entryNamesTheProgramFile()
{
    QFETCH(QString, program);
    QFETCH(bool, tryExec);
    const std::optional<QByteArray> entry = autostart::entry(program);
    QVERIFY(entry);
    QCOMPARE(entryValue(*entry, "Icon"), std::optional(QStringLiteral("org.quillmere.Veilpane")));
    // TryExec has to hold the path exactly as it is, with no quotes and no doubled percent signs.
    // Where the column is false the key has to be absent altogether, not empty.
    QCOMPARE(entryValue(*entry, "TryExec"), tryExec ? std::optional(program) : std::nullopt);
    // The Exec line must still start the program in the rows where TryExec is left out.
    QCOMPARE(readExec(execLine(*entry)), std::optional(QStringList{program}));
    // entryValue stops at the first match, so a second TryExec line would show up only in this
    // count.
    QCOMPARE(entry->count("\nTryExec="), tryExec ? 1 : 0);
}

void CommandLineTest::entryPath_data()
{
    // The dash is a marker of this table, needed because an empty value is a case of its own.
    QTest::addColumn<QByteArray>("configHome"); // "-": unset
    QTest::addColumn<QString>("folder");        // "~": the home folder
    QTest::newRow("XDG_CONFIG_HOME") << QByteArray("/xdg/config") << QStringLiteral("/xdg/config");
    QTest::newRow("unset") << QByteArray("-") << QStringLiteral("~/.config");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("~/.config");
    QTest::newRow("relative: not a place") << QByteArray("config") << QStringLiteral("~/.config");
}

void CommandLineTest::entryPath()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, folder);
    QTemporaryDir home;
    const EnvironmentVariable homeVariable("HOME", home.path().toUtf8());
    // QByteArray() is null, while the table's QByteArray("") is empty but not null, which keeps
    // the unset row apart from the empty one. Both variables are declared after home, so they are
    // destroyed before the temporary folder is.
    const EnvironmentVariable variable("XDG_CONFIG_HOME", configHome == "-" ? QByteArray() : configHome);
    // A row without a tilde, such as /xdg/config, passes through unchanged.
    folder.replace(QLatin1Char('~'), home.path());
    QCOMPARE(autostart::entryPath(), folder + QStringLiteral("/autostart/org.quillmere.Veilpane.desktop"));
}

void CommandLineTest::enableWritesTheEntry()
{
    QTemporaryDir dir;
    // Neither config nor autostart exists yet in the new temporary folder, so enable has to make
    // two levels. The path is handed in directly, which keeps the test away from the place
    // entryPath would give.
    const QString path = dir.filePath(QStringLiteral("config/autostart/org.quillmere.Veilpane.desktop"));
    const QString program = QStringLiteral("/opt/qv/quillmere-veilpane");
    // The folders are made.
    autostart::Outcome outcome = autostart::enable(path, program);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(path), qPrintable(outcome.message));
    QCOMPARE(readAll(path), *autostart::entry(program));
    // An existing entry (one the user changed, or an older version's) is
    // replaced as a whole, and no other file is left beside it.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Hidden=true tells a desktop to treat the entry as deleted. If enable only changed the Exec
    // line, this key would survive and the program would not start, so the comparison below is
    // with the whole new entry.
    old.write("[Desktop Entry]\nExec=/old/place/quillmere-veilpane --strange\nHidden=true\n");
    // QFile buffers its writes and this object lives until the end of the function, so it has to
    // be closed before enable replaces the file.
    old.close();
    const QString moved = QStringLiteral("/new/place/quillmere-veilpane");
    outcome = autostart::enable(path, moved);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(readAll(path), *autostart::entry(moved));
    // The Hidden filter makes the listing include names that start with a dot, so a leftover
    // temporary file of that kind would be noticed too.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("org.quillmere.Veilpane.desktop")});
    QVERIFY2(!outcome.message.contains(QLatin1String("GLib")), qPrintable(outcome.message));
    // A correct entry that GLib's launcher does not start: the user is notified.
    const QString percent = QStringLiteral("/opt/100%/quillmere-veilpane");
    outcome = autostart::enable(path, percent);
    QVERIFY(outcome.ok);
    QCOMPARE(readAll(path), *autostart::entry(percent));
    // The outcome is still ok and the entry is written; the message only adds the warning, which
    // the plain path above must not bring up.
    QVERIFY2(outcome.message.contains(QLatin1String("GLib")), qPrintable(outcome.message));
}

void CommandLineTest::enableFailureKeepsWhatWasThere_data()
{
    // The word picks the branch in the test below, where any text other than the first two leads
    // to the control character case.
    QTest::addColumn<QString>("obstacle"); // what is in the way
    QTest::newRow("a file at the autostart folder's place") << QStringLiteral("file at folder");
    QTest::newRow("a folder at the entry's place") << QStringLiteral("folder at entry");
    QTest::newRow("a control character in the program's path") << QStringLiteral("control character");
}

void CommandLineTest::enableFailureKeepsWhatWasThere()
{
    QFETCH(QString, obstacle);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("autostart"));
    const QString path = folder + QStringLiteral("/org.quillmere.Veilpane.desktop");
    QString program = QStringLiteral("/opt/qv/quillmere-veilpane");
    // This is a file in each of the three cases, so the same comparison of its bytes before and
    // after serves them all.
    QString kept; // what must still be there
    if (obstacle == QLatin1String("file at folder")) {
        kept = folder;
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile ends with this block, which flushes and closes it before the file is read back
        // below. The other branches rely on the same thing.
        file.write("not a folder");
    } else if (obstacle == QLatin1String("folder at entry")) {
        // The file inside keeps the folder from being empty, so it cannot be swapped for the entry
        // by a plain remove or rename, and its contents show whether enable touched it.
        kept = path + QStringLiteral("/inside");
        QVERIFY(QDir().mkpath(path));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's");
    } else {
        kept = path;
        QVERIFY(QDir().mkpath(folder));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's");
        // Position 5 is just after "/opt/", so the character ends up inside the path. Here the
        // folder and an old entry are in order, and the failure has to come from the program's
        // path alone.
        program.insert(5, QChar(u'\x02'));
    }
    const QByteArray before = readAll(kept);
    const autostart::Outcome outcome = autostart::enable(path, program);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains(QLatin1String("nothing was")), qPrintable(outcome.message));
    QCOMPARE(readAll(kept), before);
}

void CommandLineTest::enableInReadOnlyFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("autostart"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/org.quillmere.Veilpane.desktop");
    // Without the write bit no file can be created in the folder; the execute bit stays so that
    // names inside it can still be looked up.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // The superuser can write into a read-only folder; the end-to-end test
    // covers this case with a read-only mount.
    if (QFile probe(folder + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        // QSKIP leaves the function, so the write bit has to be given back before it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSKIP("this user writes into read-only folders");
    }
    const autostart::Outcome outcome = autostart::enable(path, QStringLiteral("/opt/qv"));
    // The permissions are restored before the checks, because a failing QVERIFY returns at once
    // and would leave the folder read-only behind it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains(path), qPrintable(outcome.message));
    QVERIFY(!QFile::exists(path));
}

void CommandLineTest::disable_data()
{
    QTest::addColumn<QString>("there"); // what is at the entry's path
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<QString>("said");
    QTest::newRow("an entry") << QStringLiteral("entry") << true << true << QStringLiteral("removed");
    // Disabling what is not there counts as success, so a second call in a row does no harm; only
    // the message differs.
    QTest::newRow("nothing") << QStringLiteral("nothing") << true << true << QStringLiteral("there is no");
    QTest::newRow("no autostart folder")
        << QStringLiteral("no folder") << true << true << QStringLiteral("there is no");
    QTest::newRow("a link to an entry elsewhere")
        << QStringLiteral("link") << true << true << QStringLiteral("removed");
    QTest::newRow("a folder with files")
        << QStringLiteral("folder") << false << false << QStringLiteral("cannot be removed");
}

void CommandLineTest::disable()
{
    QFETCH(QString, there);
    QFETCH(bool, ok);
    QFETCH(bool, gone);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("autostart"));
    const QString path = folder + QStringLiteral("/org.quillmere.Veilpane.desktop");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.desktop"));
    if (there != QLatin1String("no folder"))
        QVERIFY(QDir().mkpath(folder));
    if (there == QLatin1String("entry"))
        QVERIFY(autostart::enable(path, QStringLiteral("/opt/qv")).ok);
    if (there == QLatin1String("link")) {
        // The link points to a real entry outside the autostart folder, so the test can tell
        // removing the link from removing its target.
        QVERIFY(autostart::enable(elsewhere, QStringLiteral("/opt/qv")).ok);
        QVERIFY(QFile::link(elsewhere, path));
    }
    if (there == QLatin1String("folder")) {
        // With a file inside, the folder at the entry's path cannot go away by a plain remove, and
        // disable must report that and leave the contents alone.
        QVERIFY(QDir().mkpath(path));
        QFile file(path + QStringLiteral("/inside"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const autostart::Outcome outcome = autostart::disable(path);
    QCOMPARE(outcome.ok, ok);
    QVERIFY2(outcome.message.contains(said) && outcome.message.contains(path), qPrintable(outcome.message));
    // exists() follows links and is false for a link whose target is missing. The isSymLink() test
    // is needed so that a link left dangling does not count as gone.
    QCOMPARE(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink(), gone);
    // Only the entry is removed; a link's target and the folder stay.
    if (there == QLatin1String("link"))
        QVERIFY(QFile::exists(elsewhere));
    if (there == QLatin1String("folder"))
        QVERIFY(QFile::exists(path + QStringLiteral("/inside")));
    if (there != QLatin1String("no folder"))
        QVERIFY(QFileInfo(folder).isDir());
}

// This main creates a QCoreApplication only, so the tests run without a display. The class with
// Q_OBJECT is defined in this source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
