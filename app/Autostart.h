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

// $XDG_CONFIG_HOME/autostart/<FileName>; ~/.config stands for the variable
// when it is unset, empty or not an absolute path.
QString entryPath();

// One argument of an Exec line: quoted and escaped so that the launcher
// gives the program exactly this text (the Desktop Entry rules: the string
// escapes of the file, the double quotes of the Exec key with \" \` \$ \\,
// and %% for a literal %). Nothing when it cannot be written: the file
// holds no control character other than tab, newline and carriage return.
std::optional<QString> execArgument(const QString &argument);

// The whole entry that starts programPath (absolute) with no arguments;
// nothing when the path cannot be written in it. Its TryExec names the
// program file, so that launchers skip the entry once the program is gone,
// unless the path would need an escape there: not every launcher undoes
// them, and a TryExec read wrongly would keep the program from starting.
std::optional<QByteArray> entry(const QString &programPath);

// What enabling or removing did, for the user.
struct Outcome {
    bool ok = false;
    QString message; // for stdout when ok, for stderr otherwise
};

// Writes the entry at path for programPath, atomically (a failure leaves
// any entry that was there as it was), making the folder if needed.
Outcome enable(const QString &path, const QString &programPath);
// Removes the entry at path; none there is no failure.
Outcome disable(const QString &path);
// enable() when on, else disable().
Outcome set(bool on, const QString &path, const QString &programPath);
// Whether an entry is there at path, as a launcher sees it (through a link).
bool exists(const QString &path);

} // namespace qv::autostart
