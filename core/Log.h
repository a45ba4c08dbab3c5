#pragma once

#include <QLoggingCategory>

namespace qv
{

// The program's own messages, a failure or a notice for the user, each
// printed as one line on stderr. The category is named after the program, so
// Qt's default message pattern prints each line as "quillmere-veilpane: ...".
// Debug and info output stay off unless QT_LOGGING_RULES turns them on.
Q_DECLARE_LOGGING_CATEGORY(lcProgram)

} // namespace qv
