#pragma once

#include <functional>

namespace qv
{

// Runs then once from the event loop, after the first of the program's
// windows has been exposed (Qt paints a widget's window as it handles the
// expose event), or after timeoutMs if none is. For work that can wait until
// the user sees the first poster. Needs the application object.
void afterFirstFrame(std::function<void()> then, int timeoutMs);

} // namespace qv
