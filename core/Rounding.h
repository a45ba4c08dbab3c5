#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// The program's numeric conversions: every fractional value converted to an
// integer is rounded to nearest, ties to even (25.5 -> 26, 76.5 -> 76).
namespace qv
{

// Rounds to the nearest integer, ties to even; the value stays a double.
inline double roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even
    // unless somebody changed it; do the tie handling by hand to be independent of it.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5)
        return floor + 1.0;
    if (diff < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// Rounds and converts to the integer type T; nothing when the value is not
// finite or falls outside T's range.
template <typename T> std::optional<T> toInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = roundHalfEven(value);
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(rounded);
}

// Like toInteger, but for values known to be in range (geometry); out-of-range
// values are clamped instead of failing.
template <typename T> T toIntegerClamped(double value)
{
    if (std::isnan(value))
        return T{0};
    const double rounded = roundHalfEven(value);
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

} // namespace qv
