#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

// Keys and values in the INI dialect of Qt's settings class: a value's
// escapes, quotes, lists and "@"-prefixed types, and a key's percent
// encoding. Text written by either reads the same through both. Serialised
// values ("@Variant(...)") are never unpacked.
namespace qv::ini
{

// The INI text of a value and of a key, as written.
QByteArray escapedValue(const QString &text);
void appendEscapedValue(QByteArray &out, const QString &text);
QByteArray escapedKey(const QString &key);
void appendEscapedKey(QByteArray &out, const QString &key);

// A value as written, read back: a text, a list of texts (commas outside
// quotes), a typed value, or an invalid variant for a serialised one.
QVariant unescapedValue(QByteArrayView text);
QString unescapedKey(QByteArrayView key);

// Whether the text needs no unescaping, as most text does not. A plain value
// is printable ASCII without escapes, quotes, commas, blanks at either end
// or a type; a plain key is ASCII without escapes.
bool isPlainValue(QByteArrayView text);
bool isPlainKey(QByteArrayView key);

} // namespace qv::ini
