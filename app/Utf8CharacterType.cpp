#include "app/Utf8CharacterType.h"

#include <QtGlobal>

#include <clocale>
#include <cstring>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <langinfo.h>
#define QV_LANGINFO 1
#endif

namespace qv
{

#ifdef QV_LANGINFO
namespace
{
constexpr char Utf8Locale[] = "C.UTF-8";

bool characterTypeIsUtf8()
{
    const char *codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}
} // namespace
#endif

Utf8CharacterType::Utf8CharacterType()
{
#ifdef QV_LANGINFO
    // Set what Qt will find: the locale the environment names (if that one
    // is not installed, the C library keeps C).
    std::setlocale(LC_ALL, "");
    if (characterTypeIsUtf8())
        return;
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    if (std::strcmp(current, "C") != 0 && std::strcmp(current, "POSIX") != 0)
        return;
    if (!std::setlocale(LC_CTYPE, Utf8Locale))
        return; // Qt finds no UTF-8 locale either, and warns
    // Qt sets the locale from the environment again. LC_ALL, when set,
    // overrides every category; otherwise LC_CTYPE sets the character type.
    m_variable = qEnvironmentVariableIsEmpty("LC_ALL") ? "LC_CTYPE" : "LC_ALL";
    m_wasSet = qEnvironmentVariableIsSet(m_variable);
    m_value = qgetenv(m_variable);
    qputenv(m_variable, Utf8Locale);
#endif
}

void Utf8CharacterType::keep()
{
#ifdef QV_LANGINFO
    if (m_variable) {
        // Programs started from here inherit the environment unchanged.
        if (m_wasSet)
            qputenv(m_variable, m_value);
        else
            qunsetenv(m_variable);
        m_variable = nullptr;
        std::setlocale(LC_ALL, "");
    }
    // Qt 6.4 does not switch the character type itself.
    if (!characterTypeIsUtf8())
        std::setlocale(LC_CTYPE, Utf8Locale);
#endif
}

} // namespace qv
