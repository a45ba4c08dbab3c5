#pragma once

#include <QByteArray>

namespace qv
{

// Keeps the C library's character type UTF-8 while the program runs: Qt's X11
// plugin writes each window title to WM_NAME through Xlib's conversion from
// that character set, handing it UTF-8 text, so in any other a Japanese title
// would reach WM_NAME as Latin-1 garbage.
//
// Qt 6.8 itself switches a character set that is not UTF-8 to UTF-8 as its
// application object is made, and says so on stderr. With no locale set (C or
// POSIX) there is nothing of the user's to override: the program makes the
// switch Qt would make, C.UTF-8, where Qt looks for it, and Qt has nothing to
// say. A locale of the user's own is left to Qt.
class Utf8CharacterType
{
public:
    // Before the application object is made.
    Utf8CharacterType();
    // Once it is made.
    void keep();

private:
    const char *m_variable = nullptr; // set for Qt to read, or null
    bool m_wasSet = false;
    QByteArray m_value;
};

} // namespace qv
