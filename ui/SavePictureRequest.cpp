#include "ui/SavePictureRequest.h"

#include "resources/UiText.h"
#include "ui/OpenPictureRequest.h"

#include <QDir>

#include <algorithm>

namespace qv
{

namespace
{
QString labelOf(const QByteArray &format)
{
    if (format == "jpeg")
        return text::jpegPictureFilter();
    if (format == "bmp")
        return text::bmpFilter();
    if (format == "webp")
        return text::webpFilter();
    return text::pngFilter();
}
} // namespace

SaveFileRequest savePictureRequest(const QList<ExportFormat> &formats, const QString &name)
{
    SaveFileRequest request;
    request.title = text::saveDialogTitle();
    for (const ExportFormat &format : formats) {
        QStringList patterns;
        for (const QString &suffix : format.suffixes)
            patterns << QStringLiteral("*.") + suffix;
        request.filters.append({labelOf(format.name), patterns});
    }
    request.selectedFilter = 0;
    request.folder = openDialogFolder(QString());
    request.name = name;
    return request;
}

SaveTarget saveTarget(const ChosenSaveFile &chosen, const QList<ExportFormat> &formats)
{
    if (const ExportFormat *named = exportFormatOf(formats, chosen.path))
        return {chosen.path, named->name};
    if (formats.isEmpty())
        return {chosen.path, QByteArrayLiteral("png")};
    const ExportFormat &filter = formats.at(std::clamp(chosen.filter, 0, int(formats.size()) - 1));
    return {chosen.path + QLatin1Char('.') + filter.suffixes.constFirst(), filter.name};
}

} // namespace qv
