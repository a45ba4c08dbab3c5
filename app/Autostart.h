#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The user's XDG autostart entry, which starts the program at login so that
// its posters come back.
namespace qv::autostart
{

// The entry's file name in the autostart folder.
inline constexpr const char *FileName = "org.quillmere.Veilpane.desktop";
// The program's icon in the desktop's icon theme, which the package installs.
inline constexpr const char *IconName = "org.quillmere.Veilpane";

// $XDG_CONFIG_HOME/autostart/<FileName>, with ~/.config in place of the
// variable when it is unset, empty or not an absolute path.
QString entryPath();

// One argument of an Exec line, quoted and escaped so that the launcher
// passes the program exactly this text (by the Desktop Entry rules: the
// file's string escapes, the Exec key's double quotes with \" \` \$ \\, and
// %% for a literal %). Nothing when it cannot be written, because the file
// cannot hold control characters other than tab, newline and carriage
// return.
std::optional<QString> execArgument(const QString &argument);

// The whole entry that starts programPath (absolute) with no arguments;
// nothing when the path cannot be written in it. Its TryExec names the
// program file, so that launchers skip the entry once the program is
// uninstalled, unless the path would need an escape there: not every
// launcher undoes escapes, and a misread TryExec would keep the program from
// starting.
std::optional<QByteArray> entry(const QString &programPath);

// The result of enabling or removing the entry, as a message for the user.
struct Outcome {
    bool ok = false;
    QString message; // for stdout when ok, for stderr otherwise
};

// Writes the entry at path for programPath atomically (a failure leaves any
// existing entry unchanged), creating the folder if needed.
Outcome enable(const QString &path, const QString &programPath);
// Removes the entry at path; a missing entry is not a failure.
Outcome disable(const QString &path);
// enable() when on, else disable().
Outcome set(bool on, const QString &path, const QString &programPath);
// Whether an entry exists at path, as a launcher sees it (following a
// symbolic link).
bool exists(const QString &path);

} // namespace qv::autostart
