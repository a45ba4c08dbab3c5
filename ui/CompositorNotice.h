#pragma once

#include <QtGlobal>

class QWidget;

namespace qv
{

class Prompts;
class WindowSystem;

// Without a compositor, opacity has no effect. The first time in a run that
// the user gives a poster an opacity below 255 while no compositor runs,
// the user is notified with a message box and a line on stderr; this
// happens at most once per run.
class CompositorNotice
{
public:
    CompositorNotice(const WindowSystem &windowSystem, Prompts &prompts);

    // The user gave a poster an opacity (255 needs no compositor). parent is
    // the window the message box belongs to.
    void opacityChanged(QWidget *parent, quint8 opacity);

private:
    const WindowSystem &m_windowSystem;
    Prompts &m_prompts;
    bool m_shown = false;
};

} // namespace qv
