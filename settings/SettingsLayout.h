#pragma once

#include <QString>

#include <optional>

// Everything the program stores: one application, two sections, and the keys
// with the defaults their readers apply. Values are text; the conversions a
// reader applies live here too, so each stored value is checked in one place.
namespace qv::layout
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

inline QString posterCountKey()
{
    return QStringLiteral("PosterCount");
}
inline constexpr int PosterCountDefault = 1;

// The per-poster keys: the name followed directly by the poster's number.
enum class PosterKey { LastPicture, BlendFunction, Top, Left, ZPosition };

struct PosterKeyInfo {
    PosterKey key;
    const char *name;
    const char *defaultText;
};

// In the order a quit writes them.
inline constexpr PosterKeyInfo PosterKeys[] = {
    {PosterKey::LastPicture, "LastPicture", ""},
    {PosterKey::BlendFunction, "BlendFunction", "235"},
    {PosterKey::Top, "Top", "10"},
    {PosterKey::Left, "Left", "10"},
    {PosterKey::ZPosition, "ZPosition", "2"},
};

QString posterKey(PosterKey key, qint16 number);
QString posterDefault(PosterKey key);

// The recent list: keys "1" to "5", with "6" used only while shifting.
inline constexpr int RecentPlaces = 5;
inline QString recentKey(int place)
{
    return QString::number(place);
}

// Conversions of stored text. Each gives nothing when the text is not a
// number, is not finite or is outside the target type's range; the caller
// then uses the key's default.
std::optional<double> toDouble(const QString &text);
// "PosterCount": the last window index to create (count - 1), at most 255.
std::optional<qint16> lastPosterIndex(const QString &text);
// "BlendFunction": text -> 32-bit integer -> 0..255.
std::optional<quint8> toAlpha(const QString &text);
// "ZPosition": text -> 0..255.
std::optional<quint8> toByte(const QString &text);
// "Top" and "Left": text -> 32-bit float in twips.
std::optional<float> toSingle(const QString &text);

// Number texts as written: integers in plain decimal; floats with at most 7
// significant digits and a decimal point only when there is a fraction.
QString singleToText(float value);

} // namespace qv::layout
