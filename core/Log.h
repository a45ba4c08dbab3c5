#pragma once

#include <QLoggingCategory>

namespace qv
{

// The program's own messages: a failure, or something the user should know,
// printed as one line on stderr. The category's name is the program's, so Qt's
// default message pattern prints each line as "quillmere-veilpane: ...".
// Debug and info output stay off unless QT_LOGGING_RULES turns them on.
Q_DECLARE_LOGGING_CATEGORY(lcProgram)

} // namespace qv
