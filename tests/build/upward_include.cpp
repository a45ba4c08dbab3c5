// Built against core alone by the test build.upward_include, which expects it
// not to compile: core may include nothing from the folders above it.
#include "platform/Screens.h"
