#pragma once

#include <QtGlobal>

class QWidget;

namespace qv
{
class WindowServices;
}

// Makes a window layered (drawn with a constant opacity) or opaque again.
namespace mLayeredWindow
{

// The extended style becomes exactly "layered"; returns the previous style.
qint32 MakeLayered(qv::WindowServices &services, QWidget *window);
// Opacity 255 first, then the extended style 0; returns the previous style.
qint32 MakeOpaque(qv::WindowServices &services, QWidget *window);

} // namespace mLayeredWindow
