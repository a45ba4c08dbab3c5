#include "ui/CompositorNotice.h"

#include "core/Log.h"
#include "platform/WindowSystem.h"
#include "resources/UiText.h"
#include "ui/Prompts.h"

#include <cstdio>

namespace qv
{

CompositorNotice::CompositorNotice(const WindowSystem &windowSystem, Prompts &prompts)
    : m_windowSystem(windowSystem), m_prompts(prompts)
{
}

void CompositorNotice::opacityChanged(QWidget *parent, quint8 opacity)
{
    if (m_shown || opacity == 255 || m_windowSystem.hasCompositor())
        return;
    // Set before the message box opens, so that changes made while it is
    // open show no second box.
    m_shown = true;
    qCWarning(lcProgram, "no compositing manager is running: the posters' opacity does not show "
                         "until one starts");
    m_prompts.information(parent, text::noCompositor(), text::noCompositorTitle());
}

} // namespace qv
