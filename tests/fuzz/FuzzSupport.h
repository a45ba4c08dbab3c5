#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: a Qt application on the offscreen platform,
// created once, and a private folder for the files they write.
namespace fuzz
{

// Creates the application on first use.
void ensureApplication();
// A path in the target's private folder.
QString scratchPath(const QString &name);
// Writes bytes to a file, replacing it; aborts when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);
// Aborts with a message when an invariant is broken.
[[noreturn]] void broken(const char *what, const QString &detail = QString());

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
