/*
 * Builds and recognises the names of the program's own pictures without reading the folder itself.
 * The pattern in isOwnName() has to match what fileName() and partName() build, so a change to one
 * side needs the same change to the other. unnamedOwnFiles() relies on that match to leave foreign
 * files off the removal list.
 */
#include "core/OwnPictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace qv::ownpictures
{

namespace
{
const QLatin1String PartSuffix(".part");

QString originWord(Origin origin)
{
    return origin == Origin::Paste ? QStringLiteral("paste") : QStringLiteral("capture");
}
} // namespace

QString storeTag(const QString &storePath)
{
    // The path is made absolute and cleaned first, so that "a/../b" and "b" give one tag. Symbolic
    // links are not resolved.
    const QByteArray path = QDir::cleanPath(QDir(storePath).absolutePath()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(8));
}

QString fileName(Origin origin, const QDateTime &when, const QString &tag, int attempt)
{
    QString name = originWord(origin) + QLatin1Char('-') +
                   when.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QLatin1Char('-') + tag;
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return name + QStringLiteral(".png");
}

QString partName(const QString &fileName)
{
    return fileName + PartSuffix;
}

bool isOwnName(const QString &name, const QString &tag)
{
    // The one captured group is the tag. The optional number after it is the attempt, at most six
    // digits without a leading zero.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:paste|capture)-[0-9]{8}-[0-9]{6}-[0-9]{3}-([0-9a-f]{8})(?:-[1-9][0-9]{0,5})?"
                       "\\.png(?:\\.part)?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() && match.captured(1) == tag;
}

QStringList unnamedOwnFiles(const QString &folder, const QStringList &entries, const QStringList &named,
                            const QString &tag)
{
    QSet<QString> namedPaths;
    for (const QString &path : named) {
        if (!path.isEmpty())
            namedPaths.insert(QDir::cleanPath(path));
    }
    const QDir dir(QDir::cleanPath(folder));
    QStringList unnamed;
    for (const QString &entry : entries) {
        // Paths are compared as cleaned text and are not made absolute, so folder and named must
        // spell the folder the same way for a used picture to be kept.
        if (isOwnName(entry, tag) && !namedPaths.contains(QDir::cleanPath(dir.filePath(entry))))
            unnamed.append(entry);
    }
    return unnamed;
}

} // namespace qv::ownpictures
