#include "dialog/frmSetBlendLevel.h"

#include "app/mBase.h"

frmSetBlendLevel::frmSetBlendLevel(mBase &base) : m_base(base) {}

frmSetBlendLevel::~frmSetBlendLevel() = default;

void frmSetBlendLevel::Show()
{
    show();
    raise();
}
