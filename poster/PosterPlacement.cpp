// Placement: always on top, on the desktop, or free.
#include "poster/frmPoster.h"

#include "poster/PosterRules.h"
#include "winsvc/WindowServices.h"

using namespace qv;

// The three commands all come through here, so the marks, Zpos and the window's stacking change
// together.
void frmPoster::applyPlacementCommand(const QString &item, quint8 zpos)
{
    // Marks one item and clears the other two; ReapplyPlacement later reads the choice back from
    // these marks.
    for (const char *name : {"mnuOnFree", "mnuOnTop", "mnuOnDesktop"}) {
        const QString n = QString::fromLatin1(name);
        m_menu->setMarked(n, n == item);
    }
    Zpos = zpos;
    m_services.setStacking(this, rules::stackingFor(zpos));
}

void frmPoster::mnuOnTop_Click()
{
    applyPlacementCommand(QStringLiteral("mnuOnTop"), 0);
}
void frmPoster::mnuOnDesktop_Click()
{
    applyPlacementCommand(QStringLiteral("mnuOnDesktop"), 1);
}
void frmPoster::mnuOnFree_Click()
{
    applyPlacementCommand(QStringLiteral("mnuOnFree"), 2);
}

// Runs the marked item's command again, so the mark decides, not Zpos; with no item marked, only
// the repaint follows.
void frmPoster::ReapplyPlacement()
{
    if (m_menu->isMarked(QStringLiteral("mnuOnDesktop")))
        mnuOnDesktop_Click();
    else if (m_menu->isMarked(QStringLiteral("mnuOnFree")))
        mnuOnFree_Click();
    else if (m_menu->isMarked(QStringLiteral("mnuOnTop")))
        mnuOnTop_Click();
    update();
    m_picture1->update();
}
