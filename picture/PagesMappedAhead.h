#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace qv
{

// Has the system map a new buffer's pages on a thread of its own, ahead of a
// caller that writes the buffer from its start: the caller then finds its
// pages there instead of stopping at each one for the system to make it
// (about a fifth of the time a big photo takes to decode). The buffer's
// contents are left as they are, so the caller may write at once. Nothing
// is done for a buffer under 16 MB, nor where the system cannot (Linux
// before 5.14, other systems). The buffer must outlive the object, which stops the
// thread when it goes.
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
