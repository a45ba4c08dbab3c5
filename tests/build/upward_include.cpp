// Built against core alone by the test build.upward_include, which expects it
// not to compile: core may include nothing of the folders above it.
#include "platform/Screens.h"
