#pragma once

#include <QByteArray>

namespace qv
{

// Keeps the C library's character type UTF-8 while the program runs. Qt's
// X11 plugin writes each window title to WM_NAME through Xlib's conversion
// from that character set, passing it UTF-8 text, so under any other
// character set a Japanese title would reach WM_NAME as Latin-1 garbage.
//
// Qt 6.8 itself switches a character set that is not UTF-8 to UTF-8 when its
// application object is created, and warns about it on stderr. With no
// locale set (C or POSIX) there is no user choice to override, so the
// program makes the same switch to C.UTF-8 where Qt looks for it, and Qt has
// nothing to warn about. A locale the user set is left to Qt.
class Utf8CharacterType
{
public:
    // Call before the application object is created.
    Utf8CharacterType();
    // Call once it is created.
    void keep();

private:
    const char *m_variable = nullptr; // set for Qt to read, or null
    bool m_wasSet = false;
    QByteArray m_value;
};

} // namespace qv
