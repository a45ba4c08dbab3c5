#pragma once

class QLockFile;

namespace qv
{

// Qt's lock file takes a stale lock over under a second lock beside it
// ("<lock>.rmlock"). A holder killed during a takeover leaves that second
// lock behind, and nothing meets it again once the stale lock is gone. Called
// with a lock just taken: clears such a leftover as any stale lock is
// cleared, and leaves it while someone alive holds it.
void clearStaleTakeover(const QLockFile &taken);

} // namespace qv
