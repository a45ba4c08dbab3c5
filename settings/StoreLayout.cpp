#include "settings/StoreLayout.h"

#include "core/Rounding.h"

#include <QLocale>
#include <QStringBuilder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace qv::store
{

QString posterKey(const char *name, int number)
{
    // A quit names five keys for every poster.
    char digits[12];
    // Twelve characters hold any 32-bit number, sign included ("-2147483648" is eleven), so this
    // cannot fail; the length comes from end, as no terminator is written.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    return QLatin1StringView(name) % QLatin1StringView(digits, end - digits);
}

std::optional<double> toDouble(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

quint8 readByte(const QString &text, const NumberKey<quint8> &key)
{
    const auto number = toDouble(text);
    if (!number)
        return key.defaultValue;
    const auto whole = toInteger<qint32>(*number);
    // The range is checked after rounding: for BlendFunction "255.4" reads as 255, while "255.5"
    // becomes 256 and gives the default, 235.
    if (!whole || *whole < key.lowest || *whole > key.highest)
        return key.defaultValue;
    return static_cast<quint8>(*whole);
}

float readSingle(const QString &text, const NumberKey<float> &key)
{
    const auto number = toDouble(text);
    if (!number || *number < double(key.lowest) || *number > double(key.highest))
        return key.defaultValue;
    return static_cast<float>(*number);
}

int readPosterCount(const QString &text)
{
    const auto count = toDouble(text);
    if (!count)
        return PosterCount.defaultValue;
    // The first clamp keeps the number within 32 bits, so the conversion has a value and adding 1
    // cannot overflow. "1000" goes through 999 and ends as 256; "-5" ends as 0.
    const auto last = toInteger<qint32>(std::clamp(*count - 1.0, -1e9, 1e9));
    return std::clamp(*last + 1, PosterCount.lowest, PosterCount.highest);
}

QString singleToText(float value)
{
    // Whole numbers below ten million (every position in twips) read the
    // same in seven significant digits: their digits as they are.
    if (std::fabs(value) < 1e7f && value == std::trunc(value)) {
        // At most eight characters are needed here, as in "-9999999".
        char digits[12];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), static_cast<qint32>(value)).ptr;
        return QString::fromLatin1(digits, end - digits);
    }
    QString text = QLocale::c().toString(static_cast<double>(value), 'g', 7);
    text.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
    return text;
}

} // namespace qv::store
