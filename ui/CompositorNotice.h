#pragma once

#include <QtGlobal>

class QWidget;

namespace qv
{

class Prompts;
class WindowSystem;

// Without a compositor no window shows an opacity. The first time in a run
// that the user gives a poster an opacity that should show, and no
// compositor runs, the user is told so (a message box and a line on
// stderr); never again in that run.
class CompositorNotice
{
public:
    CompositorNotice(const WindowSystem &windowSystem, Prompts &prompts);

    // The user gave a poster an opacity (255 shows as it is);
    // parent: the window the message box belongs to.
    void opacityChanged(QWidget *parent, quint8 opacity);

private:
    const WindowSystem &m_windowSystem;
    Prompts &m_prompts;
    bool m_shown = false;
};

} // namespace qv
