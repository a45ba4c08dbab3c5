#pragma once

#include "core/Placement.h"

#include <QString>

#include <cstddef>
#include <limits>
#include <optional>

// Everything the program stores: one application, its sections, and a row
// for each key with its default and the range of its values. Values are
// text; the conversions that read and write them live here, so each stored
// value is checked and formatted in one place.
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
inline QString viewSection()
{
    return QStringLiteral("View");
}

// The most posters one run keeps, which is the size of the poster table.
inline constexpr int MaxPosters = 256;

// The type of a stored value: text, or a number with its default and the
// range of its values. A text that is not a number in C locale notation
// (blanks around it allowed), or a number outside the range, reads as the
// default.
struct ValueType {
    enum Kind {
        Text,
        Byte,   // a whole number, rounded to the nearest, ties to even
        Whole,  // the same, of any size within the range
        Single, // a 32-bit float
    } kind;
    float defaultValue = 0;
    float lowest = 0;
    float highest = 0;
};

// A key every poster has in a section. Its name is followed directly by the
// poster's number: "Top" and 3 give "Top3". Field says what the key holds
// and is the key's row in its section's table.
template <typename Field> struct PosterKey {
    Field field;
    const char *name;
    ValueType value;
};

// Whether a section's table has each field in its own row.
template <typename Field, std::size_t N> constexpr bool inFieldOrder(const PosterKey<Field> (&keys)[N])
{
    for (std::size_t row = 0; row < N; ++row) {
        if (std::size_t(keys[row].field) != row)
            return false;
    }
    return true;
}

inline constexpr float LowestSingle = std::numeric_limits<float>::lowest();
inline constexpr float HighestSingle = std::numeric_limits<float>::max();

// The Setting section holds each poster's keys, then the number of posters.
// A poster's keys are in the order the quit writes them. (Another section of
// per-poster keys gets a field enum and a table of its own like these, as
// the View section below does.)
enum class SettingField { Picture, Opacity, Top, Left, Placement };
inline constexpr PosterKey<SettingField> SettingKeys[] = {
    // The picture file: its full path; empty for the built-in picture.
    {SettingField::Picture, "LastPicture", {ValueType::Text}},
    // The constant opacity, 0 transparent to 255 opaque.
    {SettingField::Opacity, "BlendFunction", {ValueType::Byte, 235, 0, 255}},
    // The top left corner in twips.
    {SettingField::Top, "Top", {ValueType::Single, 10, LowestSingle, HighestSingle}},
    {SettingField::Left, "Left", {ValueType::Single, 10, LowestSingle, HighestSingle}},
    // The placement's code; a byte that names no placement means free.
    {SettingField::Placement, "ZPosition", {ValueType::Byte, placementCode(Placement::Free), 0, 255}},
};
static_assert(inFieldOrder(SettingKeys));

constexpr const PosterKey<SettingField> &settingKey(SettingField field)
{
    return SettingKeys[std::size_t(field)];
}
constexpr float settingDefault(SettingField field)
{
    return settingKey(field).value.defaultValue;
}

// The View section holds how each poster shows its picture, under the same
// numbers as the Setting section. A poster it does not list shows its
// picture at 100 %, unturned, with click-through off.
enum class ViewField { Zoom, Turn, ClickThrough };
inline constexpr PosterKey<ViewField> ViewKeys[] = {
    // The zoom in percent.
    {ViewField::Zoom, "Zoom", {ValueType::Whole, 100, 5, 800}},
    // The user's turns and flips on top of the photo's own orientation,
    // numbered as photo orientation tags number them; 1 is unturned.
    {ViewField::Turn, "Turn", {ValueType::Whole, 1, 1, 8}},
    // Whether clicks pass through the poster while Ctrl is not held.
    {ViewField::ClickThrough, "ClickThrough", {ValueType::Whole, 0, 0, 1}},
};
static_assert(inFieldOrder(ViewKeys));

constexpr const PosterKey<ViewField> &viewKey(ViewField field)
{
    return ViewKeys[std::size_t(field)];
}
constexpr float viewDefault(ViewField field)
{
    return viewKey(field).value.defaultValue;
}

// The number of posters the last quit saved. A larger count than the table
// holds brings back as many as it holds; a count of 0 or less brings back
// none.
struct CountKey {
    const char *name;
    int defaultValue;
    int lowest;
    int highest;
};
inline constexpr CountKey PosterCount{"PosterCount", 1, 0, MaxPosters};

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

// Reads a stored number's text as its type says (not for text values).
float readNumber(const QString &text, const ValueType &type);
// A number's text as written: a byte in plain decimal; a float with at most
// 7 significant digits and a decimal point only when there is a fraction.
QString numberText(float value, const ValueType &type);
// The count is clamped to its range, and a text that is not a number reads
// as the default. The count minus one is rounded, so "1.5" is one poster.
int readPosterCount(const QString &text);

} // namespace qv::store
