#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace qv
{

// This machine's physical memory in bytes; 0 when it cannot be known.
qint64 physicalMemory();

// The memory limit of the cgroup the process is in, found through
// root/proc/self/cgroup: cgroup v1's memory.limit_in_bytes of the memory
// controller's group (under root/sys/fs/cgroup/memory), else cgroup v2's
// memory.max (under root/sys/fs/cgroup). Two small files are read: the list
// and the limit, or the limit at the top of the mount where the group's own
// folder is not there (a container that sees only its own groups). Nothing
// when there is no limit ("max", or v1's largest number), no cgroup, or
// nothing to read (other systems).
std::optional<qint64> cgroupMemoryLimit(const QString &root = QStringLiteral("/"));

// The memory the posters' pictures may take in all on this machine
// (memoryBudgetFor), read once.
qint64 memoryBudgetOfThisMachine();

} // namespace qv
