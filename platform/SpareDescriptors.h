#pragma once

#include <QList>

namespace qv
{

// A few file descriptors kept in reserve for a step that must not fail for
// lack of one when something else (a flood of connections, a library) has
// used up all the others. The save at quit needs some for the store's lock,
// the file, the new copy and the folder it syncs. On POSIX systems they are
// opened on /dev/null (posix/SpareDescriptorsPosix.cpp); elsewhere none are
// held.
class SpareDescriptors
{
public:
    // Opens up to count descriptors, as many as it can.
    explicit SpareDescriptors(int count);
    ~SpareDescriptors();
    SpareDescriptors(const SpareDescriptors &) = delete;
    SpareDescriptors &operator=(const SpareDescriptors &) = delete;

    // Closes them, just before the step that needs them.
    void release();
    int held() const { return int(m_fds.size()); }

private:
    QList<int> m_fds;
};

} // namespace qv
