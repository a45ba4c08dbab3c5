#include "settings/SettingsLayout.h"

#include "winsvc/Convert.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::layout
{

namespace
{
const PosterKeyInfo &info(PosterKey key)
{
    for (const auto &entry : PosterKeys) {
        if (entry.key == key)
            return entry;
    }
    // Reached only by a key missing from the table, which is then treated as LastPicture.
    return PosterKeys[0];
}
} // namespace

QString posterKey(PosterKey key, qint16 number)
{
    return QLatin1String(info(key).name) + QString::number(number);
}

QString posterDefault(PosterKey key)
{
    return QLatin1String(info(key).defaultText);
}

std::optional<double> toDouble(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The text "inf" or "nan" can parse successfully, so finiteness is checked separately.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint16> lastPosterIndex(const QString &text)
{
    // "3" gives 2, "0" gives -1 (no poster), and "300" gives 299, cut to 255 below.
    const auto count = toDouble(text);
    if (!count)
        return std::nullopt;
    // However large the count, it means as many posters as the table
    // holds; however negative, none.
    const auto last = toInteger<qint16>(std::clamp(*count - 1.0, -32768.0, 32767.0));
    if (!last)
        return std::nullopt;
    // The table has 256 slots: a larger count restores as many as it holds.
    return std::min<qint16>(*last, 255);
}

std::optional<quint8> toAlpha(const QString &text)
{
    const auto number = toDouble(text);
    if (!number)
        return std::nullopt;
    // Converting to 32 bits first leaves the range check to the next line: "256" converts but is
    // then refused.
    const auto asLong = toInteger<qint32>(*number);
    if (!asLong || *asLong < 0 || *asLong > 255)
        return std::nullopt;
    return static_cast<quint8>(*asLong);
}

std::optional<quint8> toByte(const QString &text)
{
    const auto number = toDouble(text);
    if (!number)
        return std::nullopt;
    return toInteger<quint8>(*number);
}

std::optional<float> toSingle(const QString &text)
{
    const auto number = toDouble(text);
    // Checked while still a double, because casting a value beyond float's range is undefined.
    if (!number || std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*number);
}

QString singleToText(float value)
{
    QString text = QLocale::c().toString(static_cast<double>(value), 'g', 7);
    // The exponent is written with a capital: 1e10 becomes "1E+10".
    text.replace(QLatin1String("e+"), QLatin1String("E+")).replace(QLatin1String("e-"), QLatin1String("E-"));
    return text;
}

} // namespace qv::layout
