/*
 * Builds the Qt application and scratch folder together on first need, and reports failures by
 * aborting, which a fuzzer records as a crash.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz
{

namespace
{
QTemporaryDir *g_dir = nullptr;
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Both variables must be set before QApplication is constructed, which reads them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    // Static because QApplication keeps referring to argc and argv after this call returns.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    g_dir = new QTemporaryDir;
    if (!g_dir->isValid())
        broken("no scratch folder");
}

QString scratchPath(const QString &name)
{
    // g_dir is null until this has run once.
    ensureApplication();
    return g_dir->filePath(name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        broken("cannot write a scratch file", path);
}

void broken(const char *what, const QString &detail)
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qUtf8Printable(detail));
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz
