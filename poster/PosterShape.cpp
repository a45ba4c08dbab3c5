// The window's shape: a hole beside the pointer over a translucent poster, a
// hole under a drag, and the thin border the window's edge strip gives.
#include "poster/frmPoster.h"

#include "poster/PosterRules.h"
#include "winsvc/WindowServices.h"

#include <QCoreApplication>
#include <QPointer>

using namespace qv;

void frmPoster::setFullWindowShape()
{
    m_services.setRegion(this, rules::fullWindowRegion(Width(), Height(), m_tpp));
}

void frmPoster::Picture1_KeyDown(int, int Shift)
{
    if (Shift == rules::CtrlMask)
        setFullWindowShape();
}

void frmPoster::Picture1_MouseMove(int, int Shift, float X, float Y)
{
    setFullWindowShape();
    if (Shift == 0 && Alpha() != 255) {
        const QRegion full = rules::fullWindowRegion(Width(), Height(), m_tpp);
        m_services.setRegion(this, rules::pointerHoleShape(full, X, Y));
    }
}

void frmPoster::Picture1_DragOver(int &Effect, int, int, float X, float Y, int)
{
    // A poster takes no drop: the source must keep what it dragged.
    Effect = 0;
    if (X == 0.0f || Y == 0.0f)
        return;
    // Other events may run while the drag is followed; the window may close.
    QPointer<frmPoster> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    const QRegion shape = rules::dragHoleShape(rules::fullWindowRegion(Width(), Height(), m_tpp), X, Y);
    QCoreApplication::processEvents();
    if (!self)
        return;
    m_services.setRegion(this, shape);
}

void frmPoster::Form_MouseMove(int, int, float, float)
{
    m_services.setBorderStyle(this, BorderStyle::FixedSingle);
}
