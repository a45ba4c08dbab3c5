#include "TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

TestEnv::TestEnv() : store(std::make_unique<qv::IniSettingsStore>(storePath()))
{
}

TestEnv::~TestEnv()
{
    base.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestEnv::seed(const QStringList &pairs)
{
    {
        QSettings ini(storePath(), QSettings::IniFormat);
        for (const QString &pair : pairs) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            ini.setValue(pair.left(eq), pair.mid(eq + 1));
        }
    }
    store = std::make_unique<qv::IniSettingsStore>(storePath());
}

std::unique_ptr<qv::IniSettingsStore> TestEnv::reopenStore() const
{
    return std::make_unique<qv::IniSettingsStore>(storePath());
}

mBase &TestEnv::start()
{
    base = std::make_unique<mBase>(services, *store, prompts);
    base->setEndProgram([this](int status) {
        ++ended;
        endStatus = status;
    });
    base->Main();
    return *base;
}

QString TestEnv::writePicture(const QString &name, QSize size, const char *format, QColor colour) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path, format);
    return path;
}

QString TestEnv::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}
