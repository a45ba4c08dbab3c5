#pragma once

#include <QString>
#include <QStringList>

namespace qv
{

// What the program was started to do, read from its arguments before
// anything else runs: no window, X connection, store or run lock is needed
// to answer --help, --version, --autostart or a wrong argument.
struct CommandLine {
    enum class Action {
        Run,       // the posters, with pictures to open as new posters
        Help,      // print text on stdout and end with status 0
        Version,   // the same
        Autostart, // write or remove the autostart entry, then end
        Wrong,     // print error on stderr and end with status 2
    };
    Action action = Action::Run;
    // The pictures named, made absolute against the current folder.
    QStringList pictures;
    // For Autostart: on (true) or off.
    bool autostart = false;
    // For Run, with no pictures: once the posters are there (in the running
    // program, when one runs), paste the clipboard's picture, or let the
    // user capture a region of the screens; or hide or show the running
    // program's posters (with none running, the program starts as usual).
    enum class Then { Nothing, Paste, Capture, Toggle };
    Then then = Then::Nothing;
    QString text;  // for Help and Version, ending with a newline
    QString error; // for Wrong, ending with a newline
};

// Reads the arguments (the program's name first). Qt's own options
// (-platform, -display, -style, -session and the like) are left to Qt.
// currentFolder: where relative picture paths start.
CommandLine parseCommandLine(const QStringList &arguments, const QString &currentFolder);

} // namespace qv
