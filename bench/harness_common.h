// What the in-process harnesses share: a poster table with a private store and
// prompts that never block, medians, and /proc readings.
#pragma once

#include "app/PosterTable.h"
#include "picture/PictureCache.h"
#include "picture/PictureLoader.h"
#include "platform/MemoryLimits.h"
#include "platform/WindowSystem.h"
#include "poster/PosterOwner.h"
#include "settings/IniSettingsStore.h"
#include "ui/CompositorNotice.h"
#include "ui/Prompts.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace bench
{

// Prompts that answer at once and record what they were asked.
class QuietPrompts : public qv::Prompts
{
public:
    void critical(QWidget *, const QString &text, const QString &) override
    {
        std::fprintf(stderr, "harness: the program reported: %s\n", qPrintable(text));
        ++criticals;
    }
    void information(QWidget *, const QString &text, const QString &) override
    {
        std::fprintf(stderr, "harness: the program said: %s\n", qPrintable(text));
    }
    std::optional<QString> openFile(QWidget *, const qv::OpenFileRequest &) override { return std::nullopt; }
    void popup(QMenu &, const QPoint &) override {}
    int criticals = 0;
};

// The program's objects, as main() creates them, with the store in a private
// folder. The window system is the platform's unless one is passed in.
struct PosterSet {
    QTemporaryDir dir;
    std::unique_ptr<qv::WindowSystem> windowSystem;
    std::unique_ptr<qv::IniSettingsStore> store;
    QuietPrompts prompts;
    // The limits of a picture read outside the table: all of this machine's
    // budget.
    qv::PictureLimits pictureLimits{qv::memoryBudgetOfThisMachine()};
    std::unique_ptr<qv::PosterTable> table;
    std::unique_ptr<qv::CompositorNotice> notice;
    qv::PictureCache pictures;

    explicit PosterSet(const QByteArray &ini = {},
                       std::unique_ptr<qv::WindowSystem> system = qv::createWindowSystem())
        : windowSystem(std::move(system))
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("Quillmere Veilpane.ini"));
        if (!ini.isEmpty()) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(ini);
        }
        store = std::make_unique<qv::IniSettingsStore>(path);
        table = std::make_unique<qv::PosterTable>(*windowSystem, *store, prompts);
        notice = std::make_unique<qv::CompositorNotice>(*windowSystem, prompts);
        table->setEndProgram([](int) {});
    }

    // What the table passes to each poster it creates (PosterTable::createPoster).
    qv::PosterServices services() { return {*windowSystem, *store, prompts, *notice, pictures}; }
};

inline double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// CPU time of the calling thread. Compared with nowMs(), it separates a
// stage's own work from its time waiting on the X server.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double minOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
inline double maxOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// A line "name median=... min=... max=... n=..." for the report.
inline void printStat(const char *name, const std::vector<double> &v, const char *unit)
{
    std::printf("%s median=%.4f min=%.4f max=%.4f n=%zu unit=%s\n", name, median(v), minOf(v), maxOf(v),
                v.size(), unit);
}

// A value of /proc/self/status in kB (VmHWM, VmRSS, ...), or -1.
inline long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace bench
