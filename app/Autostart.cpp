#include "app/Autostart.h"

#include "resources/UiText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qv::autostart
{

QString entryPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    // cleanPath drops a doubled slash, so a base of "/home/u/cfg/" still gives
    // "/home/u/cfg/autostart/" and the file name.
    return QDir::cleanPath(base + QStringLiteral("/autostart/") + QLatin1String(FileName));
}

namespace
{
// A string value of the file, escaped: a backslash is doubled, and tab,
// newline and carriage return are written as escapes. Nothing when the text
// holds another control character, which the file cannot hold.
std::optional<QString> stringValue(const QString &text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            if (c.category() == QChar::Other_Control)
                return std::nullopt;
            value += c;
        }
    }
    return value;
}
} // namespace

std::optional<QString> execArgument(const QString &argument)
{
    // The Exec key's quoting: inside double quotes, ", `, $ and \ need a
    // backslash. Field codes are expanded after the quotes are removed, so a
    // % is written %% wherever it is.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Then the escapes of every string value in the file, which the reader
    // undoes first.
    return stringValue(quoted);
}

std::optional<QByteArray> entry(const QString &programPath)
{
    const std::optional<QString> exec = execArgument(programPath);
    if (!exec)
        return std::nullopt;
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=%1\n"
                                  "Comment=Brings the posters back at login\n"
                                  "Icon=%2\n")
                       .arg(text::appTitle(), QLatin1String(IconName));
    // Written only when it needs no escape: dex reads TryExec without
    // undoing escapes, and readers trim a trailing space.
    if (!programPath.isEmpty() && stringValue(programPath) == programPath && !programPath.back().isSpace())
        text += QStringLiteral("TryExec=%1\n").arg(programPath);
    text += QStringLiteral("Exec=%1\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n")
                .arg(*exec);
    return text.toUtf8();
}

Outcome enable(const QString &path, const QString &programPath)
{
    const std::optional<QByteArray> bytes = entry(programPath);
    if (!bytes)
        return {false,
                QStringLiteral("the program's path %1 holds a control character, which an autostart entry "
                               "cannot hold; nothing was written")
                    .arg(programPath)};
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return {false,
                QStringLiteral("the autostart folder %1 cannot be made; nothing was written").arg(folder)};
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() renames over the entry. A short write
    // counts as a failure, and returning before the commit discards the temporary file, so an
    // older entry stays whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit())
        return {false, QStringLiteral("the autostart entry %1 cannot be written (%2); nothing was changed")
                           .arg(path, file.errorString())};
    QString done = QStringLiteral("wrote %1: the posters come back at login").arg(path);
    // The entry is correct, but GLib's launcher looks for the program file
    // before it undoes the %%, and does not find it.
    if (programPath.contains(QLatin1Char('%')))
        done += QStringLiteral(" (but not in a session that starts programs through GLib: the program's path "
                               "holds a %; move the program to start it there)");
    return {true, done};
}

Outcome disable(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone. The second test catches
    // such a link, so that it is removed too and not reported as absent.
    if (!info.exists() && !info.isSymLink())
        return {true, QStringLiteral("there is no autostart entry %1: the posters do not come back at login")
                          .arg(path)};
    QFile file(path);
    if (!file.remove())
        return {
            false,
            QStringLiteral("the autostart entry %1 cannot be removed (%2)").arg(path, file.errorString())};
    return {true, QStringLiteral("removed %1: the posters no longer come back at login").arg(path)};
}

Outcome set(bool on, const QString &path, const QString &programPath)
{
    return on ? enable(path, programPath) : disable(path);
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

} // namespace qv::autostart
