/*
 * Turns stored text into numbers and back under the limits of a key's ValueType. Reading parses to
 * a double, checks the range and falls back to the key's default; writing picks integer or float
 * notation by kind. Both directions pass values as float, which is exact for whole numbers up to
 * 16777216.
 */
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

namespace
{

qint32 readWhole(const QString &text, const ValueType &type)
{
    const auto number = toDouble(text);
    if (!number)
        return qint32(type.defaultValue);
    // A value out of range gives the default, not the nearest bound: with a range of 0 to 255,
    // "300" does not become 255.
    const auto whole = toInteger<qint32>(*number);
    if (!whole || *whole < qint32(type.lowest) || *whole > qint32(type.highest))
        return qint32(type.defaultValue);
    return *whole;
}

quint8 readByte(const QString &text, const ValueType &type)
{
    return static_cast<quint8>(readWhole(text, type));
}

float readSingle(const QString &text, const ValueType &type)
{
    const auto number = toDouble(text);
    // Checked as a double, before the narrowing to float.
    if (!number || *number < double(type.lowest) || *number > double(type.highest))
        return type.defaultValue;
    return static_cast<float>(*number);
}

QString integerText(qint32 value)
{
    // Room for the longest value, "-2147483648", which takes 11 characters.
    char digits[12];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return QString::fromLatin1(digits, end - digits);
}

QString singleText(float value)
{
    // Whole numbers below ten million (every position in twips) fit in seven
    // significant digits, so they are written as integers.
    if (std::fabs(value) < 1e7f && value == std::trunc(value))
        return integerText(static_cast<qint32>(value));
    QString text = QLocale::c().toString(static_cast<double>(value), 'g', 7);
    text.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
    return text;
}

} // namespace

QString posterKey(const char *name, int number)
{
    // A quit builds five of these for every poster, so the number is
    // formatted without QString.
    char digits[12];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    return QLatin1StringView(name) % QLatin1StringView(digits, end - digits);
}

std::optional<double> toDouble(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The parser accepts "inf" and "nan" as numbers, so they are turned away here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

float readNumber(const QString &text, const ValueType &type)
{
    switch (type.kind) {
    case ValueType::Byte:
        return readByte(text, type);
    case ValueType::Whole:
        return float(readWhole(text, type));
    case ValueType::Single:
        return readSingle(text, type);
    case ValueType::Text:
        break;
    }
    return type.defaultValue;
}

QString numberText(float value, const ValueType &type)
{
    switch (type.kind) {
    case ValueType::Byte:
    case ValueType::Whole:
        return integerText(static_cast<qint32>(value));
    case ValueType::Single:
        return singleText(value);
    case ValueType::Text:
        break;
    }
    return QString();
}

int readPosterCount(const QString &text)
{
    const auto count = toDouble(text);
    if (!count)
        return PosterCount.defaultValue;
    // The clamp keeps the value within 32 bits, so the result can be dereferenced and adding 1
    // cannot overflow. Unlike readWhole(), a count out of range moves to the nearest bound: "0"
    // becomes -1, then 0, then at least the lowest count.
    const auto last = toInteger<qint32>(std::clamp(*count - 1.0, -1e9, 1e9));
    return std::clamp(*last + 1, PosterCount.lowest, PosterCount.highest);
}

} // namespace qv::store
