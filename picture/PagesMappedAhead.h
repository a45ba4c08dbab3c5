#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace qv
{

// Has the kernel map a new buffer's pages on a separate thread, ahead of a
// caller that writes the buffer from its start, so that the caller does not
// stall at each page while the kernel maps it (about a fifth of a large
// photo's decoding time). The buffer's contents are left alone, so the
// caller may start writing at once. Does nothing for a buffer under 16 MB,
// or where the system cannot do it (Linux before 5.14, other systems). The
// buffer must outlive the object; destroying the object stops the thread.
class PagesMappedAhead
{
public:
    PagesMappedAhead(void *begin, qsizetype bytes);
    ~PagesMappedAhead();

    PagesMappedAhead(const PagesMappedAhead &) = delete;
    PagesMappedAhead &operator=(const PagesMappedAhead &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace qv
