#include "settings/IniEscaping.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace qv::ini
{

namespace
{

// The single-character escapes: the letter after the backslash and the
// character it stands for. Qt writes these and reads them back.
constexpr char SimpleEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'},
                                     {'t', '\t'}, {'v', '\v'}, {'"', '"'},  {'\\', '\\'}};
// Read as in C, never written.
constexpr char ReadOnlyEscapes[] = {'?', '\''};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c)
{
    return (c >= '0' && c <= '7') ? c - '0' : -1;
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Appends text known to be ASCII, unchanged.
void appendAscii(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *to = out.data() + at;
    for (const QChar c : text)
        *to++ = char(c.unicode());
}

// --- Reading a value ---

// Reads a value's text with its escapes, quotes and commas undone, as Qt's
// class does: blanks around the text and around each item of a list are
// dropped, except those that quotes or escapes keep.
class ValueReader
{
public:
    explicit ValueReader(QByteArrayView bytes) : m_bytes(bytes) {}

    // Reads the whole value; true when commas made it a list.
    bool read();
    QString &text() { return m_text; }
    QStringList &list() { return m_list; }

private:
    // Each of these reads from m_at on. The escape readers return false
    // when the value ends inside an escape.
    bool escape();
    bool numericEscape(char16_t value, int shift, int (*digit)(char));
    void quote();
    void comma();
    // Bytes up to the next escape, quote or comma.
    void run();
    void skipBlanks();
    void chopTrailingBlanks();

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    QString m_text;
    QStringList m_list;
    bool m_isList = false;
    bool m_inQuotes = false;
    bool m_quoted = false; // the current text or item has a quote
    // Blanks within this many characters of the text were escaped or
    // quoted, and are kept.
    qsizetype m_chopLimit = 0;
    // Text between escapes is decoded as one UTF-8 stream, so a sequence
    // split by an escape is completed and an unfinished one at the end is
    // dropped.
    QStringDecoder m_fromUtf8{QStringDecoder::Utf8};
};

bool ValueReader::read()
{
    skipBlanks();
    bool ended = false; // the value ended inside an escape, so no blanks are dropped
    while (m_at < m_bytes.size() && !ended) {
        const char c = m_bytes[m_at];
        if (c == '\\') {
            ended = !escape();
            m_chopLimit = m_text.size();
        } else if (c == '"') {
            quote();
        } else if (c == ',' && !m_inQuotes) {
            comma();
        } else {
            run();
        }
    }
    if (!ended && !m_quoted)
        chopTrailingBlanks();
    if (m_isList)
        m_list.append(m_text);
    return m_isList;
}

bool ValueReader::escape()
{
    const qsizetype size = m_bytes.size();
    if (++m_at == size)
        return false;
    const char e = m_bytes[m_at++];
    for (const auto &[letter, character] : SimpleEscapes) {
        if (e == letter) {
            m_text += QLatin1Char(character);
            return true;
        }
    }
    if (std::find(std::begin(ReadOnlyEscapes), std::end(ReadOnlyEscapes), e) != std::end(ReadOnlyEscapes)) {
        m_text += QLatin1Char(e);
        return true;
    }
    if (e == 'x') {
        // "\x" before anything but a hex digit is left out.
        if (m_at == size)
            return false;
        return hexValue(m_bytes[m_at]) < 0 || numericEscape(0, 4, hexValue);
    }
    if (const int o = octValue(e); o >= 0)
        return numericEscape(char16_t(o), 3, octValue);
    // An escaped line break continues the line: the break, and the other
    // half of a "\r\n" or "\n\r" pair, are dropped, as is any other escaped
    // character.
    if (isLineBreak(e) && m_at < size && isLineBreak(m_bytes[m_at]) && m_bytes[m_at] != e)
        ++m_at;
    return true;
}

// Reads the digits of a numeric escape whose first digit gave value.
bool ValueReader::numericEscape(char16_t value, int shift, int (*digit)(char))
{
    for (; m_at < m_bytes.size(); ++m_at) {
        const int d = digit(m_bytes[m_at]);
        if (d < 0) {
            m_text += QChar(value);
            return true;
        }
        value = char16_t((value << shift) + d);
    }
    m_text += QChar(value);
    return false;
}

void ValueReader::quote()
{
    ++m_at;
    m_quoted = true;
    m_inQuotes = !m_inQuotes;
    if (!m_inQuotes) {
        skipBlanks();
        m_chopLimit = m_text.size();
    }
}

void ValueReader::comma()
{
    if (!m_quoted)
        chopTrailingBlanks();
    m_isList = true;
    m_list.append(m_text);
    m_text.clear();
    m_quoted = false;
    ++m_at;
    skipBlanks();
    m_chopLimit = 0;
}

void ValueReader::run()
{
    qsizetype end = m_at + 1;
    while (end < m_bytes.size() && m_bytes[end] != '\\' && m_bytes[end] != '"' && m_bytes[end] != ',')
        ++end;
    m_text += m_fromUtf8(m_bytes.sliced(m_at, end - m_at));
    m_at = end;
}

void ValueReader::skipBlanks()
{
    while (m_at < m_bytes.size() && (m_bytes[m_at] == ' ' || m_bytes[m_at] == '\t'))
        ++m_at;
}

void ValueReader::chopTrailingBlanks()
{
    qsizetype n = m_text.size();
    while (n > m_chopLimit && (m_text[n - 1] == u' ' || m_text[n - 1] == u'\t'))
        --n;
    m_text.truncate(n);
}

// How many arguments "@Rect(...)" and the like have: one per space, plus one
// for the closing parenthesis.
qsizetype argumentCount(QStringView text, qsizetype open)
{
    return std::count_if(text.begin() + open + 1, text.end(), [](QChar c) { return c == u' ' || c == u')'; });
}

// Converts a value's text to the typed value it stands for ("@"-prefixed
// types).
QVariant typedValue(const QString &text)
{
    if (!text.startsWith(u'@'))
        return QVariant(text);
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QVariant(QStringView(text).sliced(11).chopped(1).toLatin1());
        if (text.startsWith(QLatin1String("@String(")))
            return QVariant(QStringView(text).sliced(8).chopped(1).toString());
        // Serialised values of any type are not unpacked: the store holds no
        // such value, and unpacking one would construct whatever object a
        // hostile file names. It reads as an absent value.
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime(")))
            return QVariant();
        if (text.startsWith(QLatin1String("@Rect(")) && argumentCount(text, 5) == 4)
            return QVariant(QRect());
        if (text.startsWith(QLatin1String("@Size(")) && argumentCount(text, 5) == 2)
            return QVariant(QSize());
        if (text.startsWith(QLatin1String("@Point(")) && argumentCount(text, 6) == 2)
            return QVariant(QPoint());
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
    }
    if (text.startsWith(QLatin1String("@@")))
        return QVariant(text.sliced(1));
    return QVariant(text);
}

// A list whose items are all texts stays a list of texts; one item of
// another type makes it a list of typed values.
QVariant typedList(QStringList items)
{
    for (QString &item : items) {
        if (!item.startsWith(u'@'))
            continue;
        if (item.size() < 2 || item[1] != u'@') {
            QVariantList values;
            for (const QString &each : std::as_const(items))
                values.append(typedValue(each));
            return values;
        }
        item.remove(0, 1);
    }
    return items;
}

// --- Writing a value ---

// The text to write. One holding NUL is wrapped as "@String(...)", and one
// starting with "@" gets a second "@", so it never reads as a typed value.
QString untypedText(const QString &value)
{
    if (value.contains(QChar::Null))
        return QLatin1String("@String(") + value + u')';
    if (value.startsWith(u'@'))
        return u'@' + value;
    return value;
}

// Printable ASCII without quotes, escapes or separators, written unchanged.
bool isPlainText(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar qc) {
        const char16_t c = qc.unicode();
        return c >= 0x20 && c < 0x7f && c != u'"' && c != u'\\' && c != u';' && c != u',' && c != u'=';
    });
}

// Appends one character of a text that is not plain, escaped as Qt escapes
// it; true when it was written as a numeric escape, which a following hex
// digit would extend. `before` is the text's previous character.
bool appendEscapedChar(QByteArray &out, QChar qc, char16_t before, QStringEncoder &toUtf8)
{
    const char16_t c = qc.unicode();
    if (c == u'\0') {
        out += "\\0";
        return true;
    }
    for (const auto &[letter, character] : SimpleEscapes) {
        if (c == char16_t(character)) {
            out += '\\';
            out += letter;
            return false;
        }
    }
    if (c <= 0x1f) {
        out += "\\x" + QByteArray::number(c, 16);
        return true;
    }
    if (c < 0x80 && !QChar::isHighSurrogate(before)) {
        // ASCII is written unchanged, except after a high surrogate: the
        // encoder holds that, and decides what the pair or the lone half
        // becomes.
        out += char(c);
        return false;
    }
    out += toUtf8(QStringView(&qc, 1));
    return false;
}

// Appends a text that is not plain; true when it holds a separator, which
// only quotes protect.
bool appendEscapedText(QByteArray &out, const QString &text)
{
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    char16_t previous = 0;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        const char16_t before = std::exchange(previous, c);
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        if (escapeNextIfHexDigit && c < 0x80 && hexValue(char(c)) >= 0) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHexDigit = appendEscapedChar(out, qc, before, toUtf8);
    }
    return needsQuotes;
}

bool isPlainKeyChar(QChar qc)
{
    const char16_t c = qc.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c == u'.';
}

// The code of a "%XX" or "%UXXXX" escape at `at` in a key, and where the
// escape ends; nothing when there is no escape.
std::optional<std::pair<char16_t, qsizetype>> percentEscape(QStringView key, qsizetype at)
{
    qsizetype first = at + 1;
    qsizetype digits = 2;
    if (key[first] == u'U') {
        ++first;
        digits = 4;
    }
    if (first + digits > key.size())
        return std::nullopt;
    bool ok = false;
    const char16_t code = key.sliced(first, digits).toUShort(&ok, 16);
    if (!ok)
        return std::nullopt;
    return std::pair{code, first + digits};
}

} // namespace

bool isPlainValue(QByteArrayView text)
{
    return !text.isEmpty() && text.front() != ' ' && text.back() != ' ' && text.front() != '@' &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x20 && c < 0x7f && c != '\\' && c != '"' && c != ','; });
}

bool isPlainKey(QByteArrayView key)
{
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\' && c != '%'; });
}

QVariant unescapedValue(QByteArrayView text)
{
    if (isPlainValue(text))
        return QVariant(QString::fromLatin1(text));
    ValueReader reader(text);
    if (reader.read())
        return typedList(std::move(reader.list()));
    return typedValue(reader.text());
}

QByteArray escapedValue(const QString &text)
{
    QByteArray out;
    appendEscapedValue(out, text);
    return out;
}

void appendEscapedValue(QByteArray &out, const QString &value)
{
    const QString text = untypedText(value);
    const qsizetype start = out.size();
    bool needsQuotes = false;
    if (isPlainText(text)) {
        appendAscii(out, text);
    } else {
        out.reserve(start + text.size() + 2);
        needsQuotes = appendEscapedText(out, text);
    }
    // Quotes keep the blanks at either end.
    if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QByteArray escapedKey(const QString &key)
{
    QByteArray out;
    appendEscapedKey(out, key);
    return out;
}

void appendEscapedKey(QByteArray &out, const QString &key)
{
    if (std::all_of(key.begin(), key.end(), isPlainKeyChar)) {
        appendAscii(out, key);
        return;
    }
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/')
            out += '\\';
        else if (isPlainKeyChar(qc))
            out += char(c);
        else if (c <= 0xff)
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
}

QString unescapedKey(QByteArrayView key)
{
    // Most keys are plain ASCII with nothing to unescape.
    if (isPlainKey(key))
        return QString::fromLatin1(key);
    const QString decoded = QString::fromUtf8(key);
    QString out;
    out.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        const auto escape = c == u'%' && i + 1 < decoded.size() ? percentEscape(decoded, i) : std::nullopt;
        if (escape) {
            out += QChar(escape->first);
            i = escape->second;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace qv::ini
