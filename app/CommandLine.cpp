/*
 * Turns the argument list into one CommandLine value and leaves printing and exiting to the
 * caller. parseCommandLine registers the options, lets QCommandLineParser split the arguments,
 * then tests the program's own options in a fixed order; the first one set decides which helper
 * builds the result. Each helper starts from a fresh CommandLine, whose default is a plain run,
 * and changes only what its case needs. Any fault ends in wrong(), so a result carries either a
 * request or an error text.
 */
#include "app/CommandLine.h"

#include "Version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

namespace qv
{

namespace
{
const QString Program = QStringLiteral("quillmere-veilpane");

// The options QGuiApplication and QApplication take out of the arguments
// themselves; they are not errors here.
const char *const QtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger", "dialogs", "fontengine",
};
// The parser has to know which options take a value: after -style it consumes the next argument,
// while the argument after -reverse is read on its own, for example as a picture.
const char *const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb"};

// "  left   description", with the descriptions aligned in one column.
QString helpRow(const QString &left, const QString &description)
{
    // leftJustified pads but does not cut, so a left part over 25 characters pushes its
    // description out of the column. The widest option row, "  --autostart <on|off>", is 22
    // characters, which leaves 3 of padding.
    return (QStringLiteral("  ") + left).leftJustified(25) + QLatin1Char(' ') + description +
           QLatin1Char('\n');
}

QString helpText(const QList<QCommandLineOption> &shown)
{
    QString text =
        QStringLiteral("Usage: %1 [options] [picture...]\n"
                       "Pins pictures to the screen as posters. Each picture named opens as a new\n"
                       "poster; when the program already runs, the pictures open in it.\n"
                       "\n"
                       "Options:\n")
            .arg(Program);
    for (const QCommandLineOption &option : shown) {
        QStringList names;
        // One-letter names get one dash and longer ones two, so the help option is listed as "-h,
        // --help, -?".
        for (const QString &name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QStringLiteral(" <%1>").arg(option.valueName());
        text += helpRow(left, option.description());
    }
    text += QStringLiteral("\nArguments:\n") +
            helpRow(QStringLiteral("picture"), QStringLiteral("A picture file to open as a new poster."));
    return text;
}

CommandLine wrong(const QString &what)
{
    CommandLine line;
    line.action = CommandLine::Action::Wrong;
    // Both values go into one arg() call, which replaces the places in a single pass. With chained
    // calls, a %1 or %2 typed by the user and quoted in the message would be replaced too.
    line.error = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(Program, what);
    return line;
}

// The answer to --help and --version: text to print before the program
// exits.
CommandLine printAndEnd(CommandLine::Action action, const QString &text)
{
    CommandLine line;
    line.action = action;
    line.text = text;
    return line;
}

// Qt's own options are accepted and hidden from the help, because the
// application object handles them.
void addQtOptions(QCommandLineParser &parser)
{
    for (const char *name : QtOptionsWithValue) {
        // Registered because parse() fails on an option it does not know. The value name makes the
        // option take a value.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : QtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

CommandLine autostartCommand(const QString &value, const QStringList &pictures)
{
    // The match is exact, so "On" and an empty value are refused. Past this test the value is one
    // of the two words, and one comparison below settles which.
    if (value != QLatin1String("on") && value != QLatin1String("off"))
        return wrong(QStringLiteral("--autostart takes on or off, not '%1'.").arg(value));
    if (!pictures.isEmpty())
        return wrong(QStringLiteral("--autostart takes no pictures."));
    CommandLine line;
    line.action = CommandLine::Action::Autostart;
    line.autostart = value == QLatin1String("on");
    return line;
}

// A run that hides or shows the running program's posters. When no program
// runs, it starts one that shows them as usual.
CommandLine toggleCommand(bool pasteOrCapture, const QStringList &pictures)
{
    if (pasteOrCapture)
        return wrong(QStringLiteral("--toggle cannot be given with --paste or --capture."));
    if (!pictures.isEmpty())
        return wrong(QStringLiteral("--toggle takes no pictures."));
    // The action stays Run, which is what lets the program start normally when there is no other
    // to toggle.
    CommandLine line;
    line.then = CommandLine::Then::Toggle;
    return line;
}

// A run that opens the pictures named, each resolved against currentFolder.
CommandLine openPictures(const QStringList &names, const QString &currentFolder)
{
    CommandLine line;
    // One bad name returns an error and drops the paths gathered so far, so the pictures are
    // accepted all together or not at all. With no names the result is a plain run.
    for (const QString &name : names) {
        // Resolved against a folder, an empty name would give the folder itself.
        if (name.isEmpty())
            return wrong(QStringLiteral("an empty argument names no picture."));
        if (QDir::isAbsolutePath(name)) {
            line.pictures << name;
            continue;
        }
        // Tested only once a relative name needs it, so absolute names work even when the current
        // folder is unknown.
        if (currentFolder.isEmpty() || !QDir::isAbsolutePath(currentFolder))
            return wrong(QStringLiteral("the current folder is not known, so '%1' cannot be found; name the "
                                        "picture by its full path.")
                             .arg(name));
        // With /home/u as the folder, b/c.png becomes /home/u/b/c.png. Whether the file exists is
        // not checked here.
        line.pictures << QDir(currentFolder).absoluteFilePath(name);
    }
    return line;
}

// A run that pastes or captures once the posters are shown.
CommandLine pasteOrCapture(bool paste, bool capture, const QStringList &pictures)
{
    if (paste && capture)
        return wrong(QStringLiteral("--paste and --capture cannot be given together."));
    // The caller comes here with at least one of the two set, so not paste means capture.
    const QString option = paste ? QStringLiteral("--paste") : QStringLiteral("--capture");
    if (!pictures.isEmpty())
        return wrong(QStringLiteral("%1 takes no pictures.").arg(option));
    CommandLine line;
    line.then = paste ? CommandLine::Then::Paste : CommandLine::Then::Capture;
    return line;
}
} // namespace

CommandLine parseCommandLine(const QStringList &arguments, const QString &currentFolder)
{
    QCommandLineParser parser;
    // Qt's own options take a single dash: -platform, -style.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // In the mode set above, short options cannot be bundled: -vh is read as one long option named
    // vh and refused.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and end."));
    const QCommandLineOption autostart(QStringLiteral("autostart"),
                                       QStringLiteral("Bring the posters back at login (on), or not (off)."),
                                       QStringLiteral("on|off"));
    const QCommandLineOption paste(QStringLiteral("paste"),
                                   QStringLiteral("Open the clipboard's picture in a new poster."));
    const QCommandLineOption capture(QStringLiteral("capture"),
                                     QStringLiteral("Capture a region of the screen in a new poster."));
    const QCommandLineOption toggle(QStringLiteral("toggle"),
                                    QStringLiteral("Hide the running posters, or show them again."));
    parser.addOptions({help, version, autostart, paste, capture, toggle});
    addQtOptions(parser);

    // parse() reports a failure through its result, where process() would print and exit by
    // itself.
    if (!parser.parse(arguments))
        return wrong(parser.errorText());
    // Tested before the checks on combinations, so --help together with --paste and --capture
    // still shows the help.
    if (parser.isSet(help))
        return printAndEnd(CommandLine::Action::Help,
                           helpText({help, version, autostart, paste, capture, toggle}));
    if (parser.isSet(version))
        return printAndEnd(CommandLine::Action::Version, Program + QLatin1Char(' ') +
                                                             QString::fromLatin1(version::Text) +
                                                             QLatin1Char('\n'));
    // When the option is repeated, value() gives the last one: "--autostart on --autostart off"
    // turns it off.
    if (parser.isSet(autostart))
        return autostartCommand(parser.value(autostart), parser.positionalArguments());
    if (parser.isSet(toggle))
        return toggleCommand(parser.isSet(paste) || parser.isSet(capture), parser.positionalArguments());
    if (parser.isSet(paste) || parser.isSet(capture))
        return pasteOrCapture(parser.isSet(paste), parser.isSet(capture), parser.positionalArguments());
    return openPictures(parser.positionalArguments(), currentFolder);
}

} // namespace qv
