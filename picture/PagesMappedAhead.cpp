#include "picture/PagesMappedAhead.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qv
{

#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
namespace
{
// Below this size (a 4-megapixel picture) the caller's writes map the pages
// themselves; the time a thread would save is lost in the noise of a busy
// start-up.
constexpr qsizetype SmallestBuffer = 16 * 1024 * 1024;
// Pages are requested this much at a time, so that the caller, which starts
// at the first page, soon finds them mapped.
constexpr qsizetype Step = 2 * 1024 * 1024;
} // namespace
#endif

PagesMappedAhead::PagesMappedAhead([[maybe_unused]] void *begin, [[maybe_unused]] qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    if (bytes < SmallestBuffer)
        return;
    // Only the whole pages inside the buffer are mapped here; the partial
    // pages at its ends are mapped by the caller's first write, as usual.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = std::uintptr_t(pageSize);
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const std::uintptr_t end =
        (reinterpret_cast<std::uintptr_t>(begin) + std::uintptr_t(bytes)) / page * page;
    if (end <= first)
        return;
    try {
        m_thread = std::thread([this, first, end] {
            for (std::uintptr_t at = first; at < end && !m_stop.load(std::memory_order_relaxed); at += Step) {
                const std::uintptr_t length = std::min<std::uintptr_t>(Step, end - at);
                // Maps the pages as a write would, without writing.
                if (madvise(reinterpret_cast<void *>(at), length, MADV_POPULATE_WRITE) != 0)
                    return; // an older kernel; the caller's writes map them
            }
        });
    } catch (const std::system_error &) {
        // No thread could be started: the caller's writes map the pages.
    }
#endif
}

PagesMappedAhead::~PagesMappedAhead()
{
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace qv
