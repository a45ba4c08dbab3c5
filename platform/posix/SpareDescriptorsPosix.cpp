/*
 * Holds descriptors on /dev/null open until release() or destruction closes them.
 */
#include "platform/SpareDescriptors.h"

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace qv
{

SpareDescriptors::SpareDescriptors(int count)
{
    for (int i = 0; i < count; ++i) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Fewer than count may end up held.
        if (fd < 0)
            break;
        m_fds.append(fd);
    }
}

SpareDescriptors::~SpareDescriptors()
{
    release();
}

void SpareDescriptors::release()
{
    for (const int fd : std::as_const(m_fds))
        ::close(fd);
    // Otherwise the destructor would close these numbers again, perhaps reused by then.
    m_fds.clear();
}

} // namespace qv
