// Bytes as the store through start-up, the quit and the next start. Checks
// that the store reads a file as QSettings reads it (so old stores still read
// the same), that the quit saves every poster shown with its picture, and that
// the bytes the quit does not write are kept unchanged.
#include "FuzzSupport.h"

#include "app/PosterTable.h"
#include "core/Zoom.h"
#include "platform/QtWindowSystem.h"
#include "poster/PosterWindow.h"
#include "settings/IniSettingsStore.h"
#include "settings/PosterRecord.h"
#include "settings/StoreLayout.h"
#include "ui/QtPrompts.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

namespace
{

class SilentPrompts : public qv::Prompts
{
public:
    void critical(QWidget *, const QString &, const QString &) override {}
    void information(QWidget *, const QString &, const QString &) override {}
    std::optional<QString> openFile(QWidget *, const qv::OpenFileRequest &) override { return std::nullopt; }
    void popup(QMenu &, const QPoint &) override {}
};

// A value as the program reads it, through QSettings.
QString readByQt(QSettings &ini, const QString &key)
{
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return QStringLiteral("<absent>");
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QStringList keysRead()
{
    namespace store = qv::store;
    QStringList keys{store::settingSection() + u'/' + QLatin1String(store::PosterCount.name)};
    for (int n = 0; n < store::MaxPosters; ++n) {
        for (const auto &key : store::SettingKeys)
            keys << store::settingSection() + u'/' + store::posterKey(key.name, n);
        for (const auto &key : store::ViewKeys)
            keys << store::viewSection() + u'/' + store::posterKey(key.name, n);
    }
    for (int i = 1; i <= store::RecentPlaces + 1; ++i)
        keys << store::recentSection() + u'/' + store::recentKey(i);
    return keys;
}

bool writtenByTheQuit(const QString &key)
{
    // QSettings drops empty parts of a key ("/Setting//Top0" is "Setting/Top0"),
    // so such a key reads what the quit writes.
    const QString normal = key.split(u'/', Qt::SkipEmptyParts).join(u'/');
    for (const QString &section : {qv::store::settingSection(), qv::store::viewSection()}) {
        if (normal == section || normal.startsWith(section + u'/'))
            return true;
    }
    return false;
}

QMap<QString, QString> untouchedValues(const QString &path)
{
    QSettings ini(path, QSettings::IniFormat);
    QMap<QString, QString> values;
    const QStringList keys = ini.allKeys();
    for (const QString &key : keys) {
        if (!writtenByTheQuit(key))
            values.insert(key, readByQt(ini, key));
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::scratchPath(QStringLiteral("store.ini"));
    QFile::remove(path);
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    qv::IniSettingsStore store(path);
    {
        // QSettings parses sections on demand, and the result of a lookup can
        // depend on the lookups before it. The file's meaning is what it gives
        // once every section is parsed, which is also what it writes back.
        QSettings ini(path, QSettings::IniFormat);
        ini.allKeys();
        static const QStringList keys = keysRead();
        for (const QString &key : keys) {
            const qsizetype slash = key.indexOf(u'/');
            const QString ours = store.read(key.left(slash), key.mid(slash + 1), QStringLiteral("<absent>"));
            // Typed values (serialised objects, rectangles) are not texts
            // the program wrote; the store reads them as absent.
            const int type = ini.value(key).typeId();
            if (ini.contains(key) && type != QMetaType::QString && type != QMetaType::QStringList &&
                type != QMetaType::QByteArray) {
                if (ours != QStringLiteral("<absent>") && !ours.isEmpty())
                    fuzz::broken("a typed value reads as a text", key + QStringLiteral(": ") + ours);
                continue;
            }
            const QString theirs = readByQt(ini, key);
            if (ours != theirs)
                fuzz::broken("the store reads a key unlike Qt's settings class",
                             key + QStringLiteral(": ours \"") + ours + QStringLiteral("\", Qt's \"") +
                                 theirs + u'"');
        }
    }
    const auto untouched = untouchedValues(path);

    qv::QtWindowSystem windowSystem;
    SilentPrompts prompts;
    int endStatus = -1;
    QList<QString> pictures;
    QList<qv::PosterView> views;
    qint16 shown = 0;
    {
        qv::PosterTable base(windowSystem, store, prompts);
        base.setEndProgram([&](int status) { endStatus = status; });
        base.restoreAll();
        shown = base.openPosterCount();
        if (shown < 0 || shown > qv::PosterTable::TableSize)
            fuzz::broken("shown count out of range");
        for (qint16 w = 0; w < base.createdCount(); ++w) {
            if (qv::PosterWindow *poster = base.openPoster(w)) {
                pictures.append(poster->pictureFile());
                views.append(poster->view());
                // Within the View section's ranges, whatever the bytes contained.
                const qv::PosterView &view = views.constLast();
                if (view.zoom < qv::SmallestZoom || view.zoom > qv::LargestZoom)
                    fuzz::broken("a zoom out of range", QString::number(view.zoom));
            }
        }
        if (pictures.size() != shown)
            fuzz::broken("the shown count is not the open posters");
        if (shown > 0)
            base.quit();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (shown == 0)
        return 0;
    // The scratch folder is writable and has room, so whatever the file
    // contained, the quit saves. (Refusing a file whose text would hide the new
    // lines is the store's last guard; reaching it here is a finding.)
    if (endStatus != 0)
        fuzz::broken("the quit did not save", store.errorString());

    qv::IniSettingsStore next(path);
    const QString section = qv::store::settingSection();
    if (next.read(section, QLatin1String(qv::store::PosterCount.name)) != QString::number(shown))
        fuzz::broken("the saved count is not the posters shown");
    for (qint16 n = 0; n < shown; ++n) {
        if (qv::PosterRecord::read(next, n).picture != pictures[n])
            fuzz::broken("a picture path did not come back", pictures[n]);
        if (qv::PosterRecord::read(next, n).view != views[n])
            fuzz::broken("a poster's view did not come back", QString::number(n));
    }
    if (untouchedValues(path) != untouched)
        fuzz::broken("the quit changed a key it does not write");
    return 0;
}
