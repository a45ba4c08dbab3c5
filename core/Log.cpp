/*
 * Defines the category with warnings and more severe messages enabled by default.
 */
#include "core/Log.h"

namespace qv
{

Q_LOGGING_CATEGORY(lcProgram, "quillmere-veilpane", QtWarningMsg)

} // namespace qv
