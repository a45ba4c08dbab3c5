// Translucency: the constant opacity and the switch that turns it off and on.
#include "poster/frmPoster.h"

#include "winsvc/WindowServices.h"
#include "winsvc/mLayeredWindow.h"

using namespace qv;

void frmPoster::setAlpha(quint8 vNewValue)
{
    m_services.setLayeredAlpha(this, vNewValue);
    m_alpha = vNewValue;
}

void frmPoster::mnuUseBlend_Click()
{
    const QString item = QStringLiteral("mnuUseBlend");
    const bool wasMarked = m_menu->isMarked(item);
    if (wasMarked) {
        // Saved before setAlpha(255) overwrites m_alpha, so that the next switch can bring the
        // opacity back.
        SavedAlpha = m_alpha;
        setAlpha(255);
        mLayeredWindow::MakeOpaque(m_services, this);
    } else {
        // A saved 120 comes back as 120; a saved 255 would leave the poster opaque, so 180 is
        // used.
        setAlpha(SavedAlpha == 255 ? 180 : SavedAlpha);
        mLayeredWindow::MakeLayered(m_services, this);
        m_services.setLayeredAlpha(this, Alpha());
    }
    m_menu->setMarked(item, !wasMarked);
}
