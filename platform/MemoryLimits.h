#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace qv
{

// This machine's physical memory in bytes; 0 when it cannot be known.
qint64 physicalMemory();

// The memory limit of the process's cgroup, found through
// root/proc/self/cgroup: cgroup v1's memory.limit_in_bytes for the memory
// controller's group (under root/sys/fs/cgroup/memory), else cgroup v2's
// memory.max (under root/sys/fs/cgroup). Only two small files are read: the
// list and the limit. When the group has no folder of its own (a container
// that sees only its own groups), the limit at the top of the mount is used.
// Returns nothing when there is no limit ("max", or v1's largest number), no
// cgroup, or nothing to read (other systems).
std::optional<qint64> cgroupMemoryLimit(const QString &root = QStringLiteral("/"));

// The memory all posters' pictures together may use on this machine
// (see memoryBudgetFor), computed once.
qint64 memoryBudgetOfThisMachine();

} // namespace qv
