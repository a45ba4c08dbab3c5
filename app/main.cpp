#include "Version.h"
#include "app/mBase.h"
#include "settings/IniSettingsStore.h"
#include "settings/SettingsLayout.h"
#include "winsvc/Prompts.h"
#include "winsvc/WindowServices.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The posters rely on X11 window-manager states; under Wayland run through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr, "quillmere-veilpane: no X display (DISPLAY is not set); "
                                 "start it from a desktop session.\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(qv::layout::application());
    QApplication::setApplicationVersion(QString::fromLatin1(qv::version::Text));
    QApplication::setQuitOnLastWindowClosed(false);

    auto services = qv::createWindowServices();
    qv::IniSettingsStore store(qv::IniSettingsStore::defaultPath(qv::layout::application()));
    qv::QtPrompts prompts;
    mBase base(*services, store, prompts);
    base.Main();
    if (base.ShownCount == 0)
        return 0;
    return app.exec();
}
