#pragma once

#include <QString>
#include <QStringList>

namespace qv
{

// What the program was started to do, parsed from its arguments before
// anything else runs, so that --help, --version, --autostart and a wrong
// argument need no window, X connection, store or run lock.
struct CommandLine {
    enum class Action {
        Run,       // run the posters, opening pictures as new posters
        Help,      // print text on stdout and exit with status 0
        Version,   // the same
        Autostart, // write or remove the autostart entry, then exit
        Wrong,     // print error on stderr and exit with status 2
    };
    Action action = Action::Run;
    // The pictures named, as absolute paths.
    QStringList pictures;
    // For Autostart: whether to turn it on.
    bool autostart = false;
    // For Run, with no pictures: once the posters are shown (by the running
    // program, if there is one), paste the clipboard's picture or let the
    // user capture a region of the screen; or hide or show the running
    // program's posters (when none runs, the program starts as usual).
    enum class Then { Nothing, Paste, Capture, Toggle };
    Then then = Then::Nothing;
    QString text;  // for Help and Version, ending with a newline
    QString error; // for Wrong, ending with a newline
};

// Parses the arguments (the program's name first). Qt's own options
// (-platform, -display, -style, -session and the like) are left to Qt.
// Relative picture paths are resolved against currentFolder.
CommandLine parseCommandLine(const QStringList &arguments, const QString &currentFolder);

} // namespace qv
