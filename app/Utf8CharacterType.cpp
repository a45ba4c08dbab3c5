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
    // What Qt will find: the locale the environment names (when it names one
    // that is not installed, the C library keeps C).
    std::setlocale(LC_ALL, "");
    if (characterTypeIsUtf8())
        return;
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    if (std::strcmp(current, "C") != 0 && std::strcmp(current, "POSIX") != 0)
        return;
    if (!std::setlocale(LC_CTYPE, Utf8Locale))
        return; // Qt finds no UTF-8 locale either, and says so
    // Qt sets the locale from the environment again; LC_ALL, when set,
    // decides every category, and LC_CTYPE the character type otherwise.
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
        // The programs started from here get the environment as it was.
        if (m_wasSet)
            qputenv(m_variable, m_value);
        else
            qunsetenv(m_variable);
        m_variable = nullptr;
        std::setlocale(LC_ALL, "");
    }
    // Also what Qt 6.4 leaves alone.
    if (!characterTypeIsUtf8())
        std::setlocale(LC_CTYPE, Utf8Locale);
#endif
}

} // namespace qv
