#pragma once

#include "core/Placement.h"

#include <QString>

#include <limits>
#include <optional>

// Everything the program stores: one application, two sections, and a row
// for each key with its default and the range of its values. Values are
// text; the conversions that read them live here, so each stored value is
// checked in one place.
namespace qv::store
{

inline QString application()
{
    return QStringLiteral("Quillmere Veilpane");
}
inline QString settingSection()
{
    return QStringLiteral("Setting");
}
inline QString recentSection()
{
    return QStringLiteral("Recent");
}

// The most posters one run keeps: the size of the poster table.
inline constexpr int MaxPosters = 256;

// A stored number: its key (the per-poster keys are followed directly by
// the poster's number), its default, and the range of its values.
template <typename T> struct NumberKey {
    const char *name;
    T defaultValue;
    T lowest;
    T highest;
};

// The number of posters the last quit saved. A larger count brings back as
// many as the table holds; a count of 0 or less, none.
inline constexpr NumberKey<int> PosterCount{"PosterCount", 1, 0, MaxPosters};
// The poster's picture file: its full path; empty for the built-in picture.
inline constexpr const char *LastPicture = "LastPicture";
// The constant opacity, 0 transparent to 255 opaque.
inline constexpr NumberKey<quint8> BlendFunction{"BlendFunction", 235, 0, 255};
// The top left corner in twips, as a 32-bit float.
inline constexpr NumberKey<float> Top{"Top", 10.0f, std::numeric_limits<float>::lowest(),
                                      std::numeric_limits<float>::max()};
inline constexpr NumberKey<float> Left{"Left", 10.0f, std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::max()};
// The placement's code; a byte that names no placement shows the free one.
inline constexpr NumberKey<quint8> ZPosition{"ZPosition", placementCode(Placement::Free), 0, 255};

// The key of a per-poster value: "Top" and 3 give "Top3".
QString posterKey(const char *name, int number);

// The recent list: keys "1" to "5", with "6" used only while shifting.
inline constexpr int RecentPlaces = 5;
inline QString recentKey(int place)
{
    return QString::number(place);
}

// A stored text as a number: nothing when it is not a number in C locale
// notation (blanks around it allowed) or not finite.
std::optional<double> toDouble(const QString &text);

// Reading a stored text. A byte is rounded to the nearest whole number, ties
// to even; a text that is no number, or a number outside the key's range,
// reads as the key's default.
quint8 readByte(const QString &text, const NumberKey<quint8> &key);
float readSingle(const QString &text, const NumberKey<float> &key);
// The count is clamped into its range; a text that is no number reads as
// the default. The count less one is what is rounded: "1.5" is one poster.
int readPosterCount(const QString &text);

// Number texts as written: integers in plain decimal; floats with at most 7
// significant digits and a decimal point only when there is a fraction.
QString singleToText(float value);

} // namespace qv::store
