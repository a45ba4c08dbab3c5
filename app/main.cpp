#include "Version.h"
#include "app/Autostart.h"
#include "app/CommandLine.h"
#include "app/FirstFrame.h"
#include "app/PosterTable.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "app/Utf8CharacterType.h"
#include "core/Log.h"
#include "platform/QuitSignals.h"
#include "platform/WindowSystem.h"
#include "resources/Language.h"
#include "settings/IniSettingsStore.h"
#include "settings/StoreLayout.h"
#include "ui/QtPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace
{
// How long the tray icon waits for the first poster to be exposed.
constexpr int FirstFrameWaitMs = 1000;

// Used by saveAtExit() when the connection to the X server breaks: the
// posters are saved, then the run lock is released.
qv::PosterTable *g_posters = nullptr;
qv::SingleInstance *g_instance = nullptr;

void saveAtExit()
{
    if (g_posters)
        g_posters->saveWithoutWindows();
    if (g_instance) {
        g_instance->end();
        g_instance->releaseLock();
    }
}

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

// A quit signal arrived before the posters were set up; the store is left
// untouched.
int quitBeforeStart(const QStringList &pictures)
{
    for (const QString &picture : pictures)
        qCWarning(qv::lcProgram, "%s was not opened: the program was asked to end first",
                  qUtf8Printable(picture));
    return pictures.isEmpty() ? 0 : 1;
}

// Writes or removes the autostart entry for this program file.
int setAutostart(bool on, const QString &programPath)
{
    const QString path = qv::autostart::entryPath();
    const qv::autostart::Outcome outcome = qv::autostart::set(on, path, programPath);
    if (outcome.ok)
        print(stdout, QStringLiteral("quillmere-veilpane: ") + outcome.message + QLatin1Char('\n'));
    else
        qCWarning(qv::lcProgram, "%s", qUtf8Printable(outcome.message));
    return outcome.ok ? 0 : 1;
}

// Handles what needs neither a display, the store nor the run lock: help,
// the version, a wrong argument and the autostart entry.
int answerWithoutPosters(const qv::CommandLine &commandLine, int &argc, char **argv,
                         qv::Utf8CharacterType &characterType)
{
    switch (commandLine.action) {
    case qv::CommandLine::Action::Run:
    case qv::CommandLine::Action::Help:
    case qv::CommandLine::Action::Version:
        break;
    case qv::CommandLine::Action::Wrong:
        print(stderr, commandLine.error);
        return 2;
    case qv::CommandLine::Action::Autostart: {
        // QCoreApplication opens no display but knows the program's file.
        QCoreApplication core(argc, argv);
        characterType.keep();
        return setAutostart(commandLine.autostart, QCoreApplication::applicationFilePath());
    }
    }
    print(stdout, commandLine.text);
    return 0;
}

// The posters rely on X11 window-manager states, opacity and positions, so
// in a Wayland session the program runs through XWayland whatever
// QT_QPA_PLATFORM asks for. Qt's headless platforms are kept for the tests.
// Returns false when there is no display to run on.
bool chooseX11()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal")
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qCWarning(qv::lcProgram, "no X display (DISPLAY is not set); start it from a desktop session.");
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    return true;
}

// Qt looks up the runtime folder while QApplication is constructed, and
// warns on stderr when XDG_RUNTIME_DIR is unset or not owned by the user.
// For that moment the variable points at the folder the program's socket
// uses; it is restored afterwards, so programs the user starts from here
// inherit it unchanged.
class RuntimeFolderLoan
{
public:
    explicit RuntimeFolderLoan(const QString &folder)
        : m_own(qgetenv("XDG_RUNTIME_DIR")), m_lent(!folder.isEmpty() && QFile::decodeName(m_own) != folder)
    {
        if (m_lent)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    void giveBack()
    {
        if (!std::exchange(m_lent, false))
            return;
        if (m_own.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_own);
    }

private:
    QByteArray m_own;
    bool m_lent;
};

// Qt's X11 plugin uses the application name as the WM_CLASS class of every
// window, and desktops match windows to the desktop entry by that class (its
// StartupWMClass), so it is one word. The store and the window titles spell
// the product's name with its space themselves.
void nameApplication()
{
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmere.Veilpane"));
    QApplication::setApplicationName(QStringLiteral("QuillmereVeilpane"));
    QApplication::setApplicationVersion(QString::fromLatin1(qv::version::Text));
    QApplication::setQuitOnLastWindowClosed(false);
}

// A second instance over the same store hands its pictures to the running
// program, or without pictures asks it to raise its posters (or to do what
// --paste, --capture or --toggle asks), and exits without touching the
// store. Returns the exit status, or nothing when this program runs the
// store.
std::optional<int> startOrHandOver(qv::SingleInstance &instance, const qv::CommandLine &commandLine,
                                   const qv::QuitSignals &quitSignals)
{
    using Then = qv::CommandLine::Then;
    using Request = qv::SingleInstance::Request;
    const QStringList &pictures = commandLine.pictures;
    const qv::SingleInstance::Outcome outcome =
        commandLine.then == Then::Nothing
            ? instance.start(pictures)
            : instance.start(commandLine.then == Then::Paste     ? Request::Paste
                             : commandLine.then == Then::Capture ? Request::Capture
                                                                 : Request::Toggle);
    for (const QString &picture : instance.leftOut())
        qCWarning(qv::lcProgram,
                  "%s was not handed to the running program: too many pictures, or too long a path",
                  qUtf8Printable(picture));
    switch (outcome) {
    case qv::SingleInstance::Outcome::First:
        // This program runs the store, but a second instance may not be
        // able to reach it.
        if (!instance.errorString().isEmpty())
            qCWarning(qv::lcProgram, "%s", qUtf8Printable(instance.errorString()));
        break;
    case qv::SingleInstance::Outcome::HandedOver:
        return 0;
    case qv::SingleInstance::Outcome::Unreachable:
        // A quit signal arrived while waiting for the running program.
        if (quitSignals.arrived())
            return quitBeforeStart(pictures);
        qCWarning(qv::lcProgram, "%s", qUtf8Printable(instance.errorString()));
        return 1;
    case qv::SingleInstance::Outcome::NoLock:
        qCWarning(qv::lcProgram, "%s", qUtf8Printable(instance.errorString()));
        break;
    }
    if (quitSignals.arrived())
        return quitBeforeStart(pictures);
    return std::nullopt;
}

// Connects the requests of a second instance, the quit signals and the
// session manager to the posters.
void connectPosters(qv::PosterTable &posters, qv::SingleInstance &instance, qv::QuitSignals &quitSignals)
{
    // The quit ends the program at once, without running destructors. Every
    // second instance still waiting is notified that the program is ending,
    // and the run lock is released last, after the store is written, so that
    // one of them can take it.
    posters.setEndProgram([&instance](int status) {
        instance.end();
        instance.releaseLock();
        std::fflush(nullptr);
        std::_Exit(status);
    });
    QObject::connect(&instance, &qv::SingleInstance::raiseRequested, [&posters] { posters.raiseAll(); });
    QObject::connect(&instance, &qv::SingleInstance::toggleRequested, [&posters] { posters.toggleHidden(); });
    QObject::connect(&instance, &qv::SingleInstance::openRequested,
                     [&posters](const QStringList &pictures) { posters.openAsNewPosters(pictures); });
    QObject::connect(&instance, &qv::SingleInstance::pasteRequested, [&posters] { posters.paste(); });
    QObject::connect(&instance, &qv::SingleInstance::captureRequested, [&posters] { posters.capture(); });
    // Once the quit has begun, a second instance is notified that the program
    // is ending, and runs in its place once it has ended.
    instance.setEnding([&posters] { return posters.isEnding(); });
    // When the system asks the program to end, save every poster and quit.
    // Until every stored poster is in the table, a signal ends the program
    // without saving, which leaves the store as the last quit wrote it.
    QObject::connect(&quitSignals, &qv::QuitSignals::received, [&posters] { posters.quitBySystem(); });
    posters.setQuitRequested([&quitSignals] { return quitSignals.arrived(); });
#ifndef QT_NO_SESSIONMANAGER
    // The session ends or the user logs off.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest,
                     [&posters](QSessionManager &) { posters.quitBySystem(); });
#endif
}

// Runs the posters over the store until the quit.
int runPosters(const QString &storePath, const qv::CommandLine &commandLine, qv::SingleInstance &instance,
               qv::QuitSignals &quitSignals)
{
    auto windowSystem = qv::createWindowSystem();
    qv::IniSettingsStore store(storePath);
    // An unreadable store starts with the defaults, and the quit will not
    // write over it.
    if (!store.loadError().isEmpty())
        qCWarning(qv::lcProgram, "the posters could not be read: %s", qUtf8Printable(store.loadError()));
    qv::QtPrompts prompts;
    qv::PosterTable posters(*windowSystem, store, prompts);
    posters.setPictureFolder(qv::PictureFolder::defaultPath(), storePath);
    connectPosters(posters, instance, quitSignals);
    // The pictures named on the command line come after the stored posters.
    posters.restoreAll(commandLine.pictures);
    if (posters.openPosterCount() == 0)
        return 0;
    if (commandLine.then == qv::CommandLine::Then::Paste)
        posters.paste();
    else if (commandLine.then == qv::CommandLine::Then::Capture)
        posters.capture();
    // The tray icon waits until the first poster is on the screen.
    std::unique_ptr<qv::TrayIcon> tray;
    qv::afterFirstFrame(
        [&tray, &posters, &prompts] {
            tray = std::make_unique<qv::TrayIcon>(posters, prompts, qv::autostart::entryPath(),
                                                  QCoreApplication::applicationFilePath());
            tray->show();
        },
        FirstFrameWaitMs);

    // When the connection to the X server breaks, Qt ends the program with
    // exit(); the posters are then saved from the program's own state, and
    // the run lock is released.
    g_posters = &posters;
    g_instance = &instance;
    std::atexit(saveAtExit);
    const int result = QApplication::exec();
    posters.saveWithoutWindows();
    g_posters = nullptr;
    g_instance = nullptr;
    return result;
}
} // namespace

int main(int argc, char *argv[])
{
    qv::Utf8CharacterType characterType;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const qv::CommandLine commandLine = qv::parseCommandLine(arguments, QDir::currentPath());
    if (commandLine.action != qv::CommandLine::Action::Run)
        return answerWithoutPosters(commandLine, argc, argv, characterType);
    if (!chooseX11())
        return 1;

    RuntimeFolderLoan loan(qv::SingleInstance::socketFolder().path);
    QApplication app(argc, argv);
    loan.giveBack();
    // Installed first: a signal that arrives before the event loop runs is
    // polled for at the points where the start-up can stop.
    qv::QuitSignals quitSignals;
    quitSignals.install();
    characterType.keep();
    // Every window, menu and dialog is made after this, in the user's language.
    const qv::Translations translations(qv::userLanguage());
    nameApplication();

    const QString storePath = qv::IniSettingsStore::defaultPath(qv::store::application());
    qv::SingleInstance instance(storePath);
    instance.setInterrupted([&quitSignals] { return quitSignals.arrived(); });
    if (const std::optional<int> status = startOrHandOver(instance, commandLine, quitSignals))
        return *status;
    return runPosters(storePath, commandLine, instance, quitSignals);
}
