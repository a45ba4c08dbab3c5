#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a Qt application under the offscreen
// platform, made once, and a private folder for the files they write.
namespace fuzz
{

// Makes the application on first use.
void ensureApplication();
// A path in the target's private folder.
QString scratchPath(const QString &name);
// Writes bytes to a file, replacing it; aborts when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);
// Aborts with a message: an invariant was broken.
[[noreturn]] void broken(const char *what, const QString &detail = QString());

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
