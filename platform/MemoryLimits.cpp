#include "platform/MemoryLimits.h"

#include "core/MemoryBudget.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace qv
{

namespace
{
// The files read here are a few lines long.
constexpr qint64 LargestFile = 64 * 1024;

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc and /sys report a size of 0, so read to the end.
    QByteArray text = file.read(LargestFile);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

// Cgroup v1 writes "no limit" as the largest page count it can hold, so
// treat anything near it as no limit.
constexpr qint64 NoLimitAbove = qint64(1) << 62;

std::optional<qint64> limitIn(const QString &path)
{
    const std::optional<QByteArray> text = readSmallFile(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 bytes = text->trimmed().toLongLong(&ok); // "max" means no limit
    if (!ok || bytes <= 0 || bytes >= NoLimitAbove)
        return std::nullopt;
    return bytes;
}

// The group's limit, or the limit at the top of the mount when the group
// has no folder there.
std::optional<qint64> limitOfGroup(const QString &mount, const QByteArray &group, const QString &file)
{
    const QString own = mount + QString::fromUtf8(group) + QLatin1Char('/') + file;
    if (QFile::exists(own))
        return limitIn(own);
    return limitIn(mount + QLatin1Char('/') + file);
}
} // namespace

qint64 physicalMemory()
{
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return qint64(pages) * pageSize;
#endif
    return 0;
}

std::optional<qint64> cgroupMemoryLimit(const QString &root)
{
    const QString top = root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root;
    const std::optional<QByteArray> list = readSmallFile(top + QStringLiteral("/proc/self/cgroup"));
    if (!list)
        return std::nullopt;
    // Each line is "number:controllers:group". A v1 line with the memory
    // controller wins (a hybrid system also has a v2 line, but then the v2
    // hierarchy has no memory controller); otherwise use the v2 line,
    // "0::group".
    std::optional<QByteArray> unified;
    for (const QByteArray &line : list->split('\n')) {
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QByteArray group = line.mid(second + 1).trimmed();
        if (!group.startsWith('/') || group.contains("/../") || group.endsWith("/.."))
            continue;
        if (controllers.split(',').contains("memory"))
            return limitOfGroup(top + QStringLiteral("/sys/fs/cgroup/memory"), group,
                                QStringLiteral("memory.limit_in_bytes"));
        if (controllers.isEmpty() && line.startsWith("0:"))
            unified = group;
    }
    if (!unified)
        return std::nullopt;
    return limitOfGroup(top + QStringLiteral("/sys/fs/cgroup"), *unified, QStringLiteral("memory.max"));
}

qint64 memoryBudgetOfThisMachine()
{
    static const qint64 budget = memoryBudgetFor(physicalMemory(), cgroupMemoryLimit());
    return budget;
}

} // namespace qv
