#pragma once

#include <QList>

namespace qv
{

// A few file descriptors held back for a step that must not fail for want
// of one, when something else (a flood of connections, a library) has taken
// every other: the quit's save needs some for the store's lock, its file,
// the new copy and the folder it syncs. On POSIX systems they are opened on
// /dev/null (posix/SpareDescriptorsPosix.cpp); elsewhere none are held.
class SpareDescriptors
{
public:
    // Takes count descriptors, as many as it can.
    explicit SpareDescriptors(int count);
    ~SpareDescriptors();
    SpareDescriptors(const SpareDescriptors &) = delete;
    SpareDescriptors &operator=(const SpareDescriptors &) = delete;

    // Gives them back to the system, for the step about to need them.
    void release();
    int held() const { return int(m_fds.size()); }

private:
    QList<int> m_fds;
};

} // namespace qv
