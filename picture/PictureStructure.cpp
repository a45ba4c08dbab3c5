#include "picture/PictureStructure.h"

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace qv::structure
{

namespace
{

// The position of the first stored byte at or after `from` (a sparse file's
// holes read as zeros and need not be read); `from` itself when that cannot
// be determined, -1 when only a hole follows.
qint64 nextStoredByte(QIODevice &device, qint64 from)
{
#if defined(SEEK_DATA)
    auto *file = qobject_cast<QFileDevice *>(&device);
    const int fd = file ? file->handle() : -1;
    if (fd >= 0) {
        // The descriptor's offset is restored, because the device continues
        // reading from it.
        const off_t current = ::lseek(fd, 0, SEEK_CUR);
        const off_t at = current < 0 ? -1 : ::lseek(fd, off_t(from), SEEK_DATA);
        const bool onlyHole = at < 0 && errno == ENXIO;
        if (current >= 0)
            ::lseek(fd, current, SEEK_SET);
        if (at >= 0)
            return qint64(at);
        if (onlyHole)
            return -1;
    }
#else
    Q_UNUSED(device);
#endif
    return from;
}

// Reads a device forward from its start in blocks, and skips by seeking.
class ByteWalker
{
public:
    explicit ByteWalker(QIODevice &device) : m_device(device), m_size(device.size())
    {
        m_ok = m_device.seek(0);
    }

    qint64 pos() const { return m_start + m_at; }

    bool byte(quint8 &value)
    {
        if (m_at >= m_buffer.size() && !fill())
            return false;
        value = static_cast<quint8>(m_buffer[m_at++]);
        return true;
    }

    bool bytes(quint8 *out, qsizetype count)
    {
        for (qsizetype i = 0; i < count; ++i) {
            if (!byte(out[i]))
                return false;
        }
        return true;
    }

    // False when the data ends before count more bytes.
    bool skip(qint64 count)
    {
        if (count < 0 || count > m_size - pos())
            return false;
        if (count <= m_buffer.size() - m_at) {
            m_at += qsizetype(count);
            return true;
        }
        return skipTo(pos() + count);
    }

    // Moves to the next JPEG marker after coded data: an FF byte followed by
    // neither 00 (a stuffed FF), FF (fill) nor D0 to D7 (a restart marker).
    // False when the data ends, or more than limit bytes pass, before that.
    bool skipCodedData(qint64 limit)
    {
        const qint64 start = pos();
        for (;;) {
            if (m_at >= m_buffer.size() && !fill())
                return false;
            const char *data = m_buffer.constData();
            const bool wholeBlock = m_at == 0;
            const void *ff = std::memchr(data + m_at, 0xFF, size_t(m_buffer.size() - m_at));
            m_at = ff ? qsizetype(static_cast<const char *>(ff) - data) : m_buffer.size();
            if (pos() - start > limit)
                return false;
            if (!ff) {
                // A block without an FF may be the start of a hole, which
                // contains none: continue where the stored data resumes.
                const qint64 stored = wholeBlock ? nextStoredByte(m_device, pos()) : pos();
                if (stored < 0 || stored - start > limit || (stored > pos() && !skipTo(stored)))
                    return false;
                continue;
            }
            if (m_at + 1 >= m_buffer.size() && !fill())
                return false; // an FF as the last byte
            const auto next = static_cast<quint8>(m_buffer[m_at + 1]);
            if (next == 0xFF)
                m_at += 1;
            else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                m_at += 2;
            else
                return true;
        }
    }

private:
    // Moves to a position past the buffer, within the device.
    bool skipTo(qint64 position)
    {
        m_start = position;
        m_buffer.clear();
        m_at = 0;
        return m_device.seek(m_start);
    }

    // Keeps the unread bytes and appends the next block; false at the end.
    bool fill()
    {
        if (!m_ok)
            return false;
        constexpr qint64 Block = 64 * 1024;
        const QByteArray more = m_device.read(Block);
        if (more.isEmpty())
            return false;
        m_start += m_at;
        m_buffer = m_buffer.mid(m_at) + more;
        m_at = 0;
        return true;
    }

    QIODevice &m_device;
    const qint64 m_size;
    QByteArray m_buffer;
    qint64 m_start = 0; // the device position of m_buffer[0]
    qsizetype m_at = 0;
    bool m_ok = false;
};

quint32 bigEndian(const quint8 *p, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | p[i];
    return value;
}

quint32 littleEndian(const quint8 *p, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// --- JPEG ------------------------------------------------------------------

// Huffman coding uses at most 16 bits of code and 15 of value for each of a
// block's 64 coefficients (about 250 bytes), twice that if every byte were an
// FF needing a stuffed 00, plus a restart marker per block, so a scan of a
// frame never needs more than this per 8 x 8 block of all its components.
constexpr qint64 MaxCodedBytesPerBlock = 1024;
constexpr qint64 CodedDataSlack = 64 * 1024;

bool isFrameHeader(quint8 marker)
{
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The most coded bytes one scan of the frame can need, computed from the
// frame header (after its length); negative for an invalid header.
qint64 codedDataLimit(ByteWalker &in, int length)
{
    quint8 head[6];
    if (length < 6 || !in.bytes(head, 6))
        return -1;
    // A height of 0 means a DNL marker gives it later, so allow the largest.
    const qint64 height = bigEndian(head + 1, 2) ? bigEndian(head + 1, 2) : 65535;
    const qint64 width = bigEndian(head + 3, 2);
    const int components = head[5];
    if (width == 0 || components == 0 || length < 6 + 3 * components)
        return -1;
    struct Sampling {
        int h, v;
    } sampling[255];
    int hMax = 1, vMax = 1;
    for (int c = 0; c < components; ++c) {
        quint8 component[3];
        if (!in.bytes(component, 3))
            return -1;
        sampling[c] = {component[1] >> 4, component[1] & 15};
        if (sampling[c].h == 0 || sampling[c].v == 0)
            return -1;
        hMax = std::max(hMax, sampling[c].h);
        vMax = std::max(vMax, sampling[c].v);
    }
    if (!in.skip(length - 6 - 3 * components))
        return -1;
    // Blocks of whole MCUs, as an interleaved scan codes them.
    const qint64 mcuColumns = (width + 8 * hMax - 1) / (8 * hMax);
    const qint64 mcuRows = (height + 8 * vMax - 1) / (8 * vMax);
    qint64 blocks = 0;
    for (int c = 0; c < components; ++c)
        blocks += mcuColumns * sampling[c].h * mcuRows * sampling[c].v;
    return blocks * MaxCodedBytesPerBlock + CodedDataSlack;
}

// --- GIF -------------------------------------------------------------------

bool skipSubBlocks(ByteWalker &in)
{
    for (;;) {
        quint8 size = 0;
        if (!in.byte(size))
            return false;
        if (size == 0)
            return true;
        if (!in.skip(size))
            return false;
    }
}

// Whether an image's LZW codes, read across its data sub-blocks, cover all
// its pixels; Qt's reader shows an image whose codes end early with the rest
// left empty. Only the length of each code's string of pixels is tracked.
bool gifCodesCoverImage(ByteWalker &in, int minimumCodeSize, qint64 pixels)
{
    if (minimumCodeSize < 1 || minimumCodeSize > 11)
        return false;
    const int clear = 1 << minimumCodeSize, end = clear + 1;
    std::array<quint16, 4096> lengths; // pixels of each string in the table
    lengths.fill(1);
    int blockLeft = 0;
    const auto nextByte = [&](quint8 &byte) {
        while (blockLeft == 0) {
            quint8 size = 0;
            if (!in.byte(size) || size == 0)
                return false; // the file or the image's data ends
            blockLeft = size;
        }
        --blockLeft;
        return in.byte(byte);
    };
    quint32 bits = 0;
    int bitCount = 0, width = minimumCodeSize + 1, next = end + 1, previous = -1;
    qint64 given = 0;
    while (given < pixels) {
        while (bitCount < width) {
            quint8 byte = 0;
            if (!nextByte(byte))
                return false;
            bits |= quint32(byte) << bitCount;
            bitCount += 8;
        }
        const int code = int(bits & ((1u << width) - 1));
        bits >>= width;
        bitCount -= width;
        if (code == clear) {
            width = minimumCodeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end || code > next || (previous < 0 && code >= clear))
            return false;
        given += code < next ? lengths[code] : lengths[previous] + 1;
        if (previous >= 0 && next < 4096) {
            lengths[next] = quint16(lengths[previous] + 1);
            if (++next == 1 << width && width < 12)
                ++width;
        }
        previous = code;
    }
    return true;
}

// --- BMP -------------------------------------------------------------------

constexpr quint32 BmpRgb = 0, BmpRle8 = 1, BmpRle4 = 2, BmpBitFields = 3, BmpAlphaBitFields = 6;

// Skips run-length codes (pairs of bytes) up to the end of the bitmap or of
// its last row. A run of one colour may pass its row's end (some encoders
// fill the padding that way), but literal pixels and moves may not: Qt's
// reader cuts such pixels short and continues reading from the middle of
// them.
bool skipRunLengthRows(ByteWalker &in, qint64 width, qint64 rows, bool fourBits)
{
    qint64 row = 0, x = 0;
    while (row < rows) {
        quint8 pair[2];
        if (!in.bytes(pair, 2))
            return false;
        if (pair[0] != 0) { // a run of pair[0] pixels of one colour
            x = std::min(x + pair[0], width);
            continue;
        }
        switch (pair[1]) {
        case 0: // end of a row
            ++row;
            x = 0;
            break;
        case 1: // end of the bitmap
            return true;
        case 2: { // a move right and down
            quint8 delta[2];
            if (!in.bytes(delta, 2))
                return false;
            x += delta[0];
            row += delta[1];
            if (x > width)
                return false;
            break;
        }
        default: { // pair[1] literal pixels, padded to an even number of bytes
            x += pair[1];
            const qint64 bytes = fourBits ? (pair[1] + 1) / 2 : pair[1];
            if (x > width || !in.skip(bytes + (bytes & 1)))
                return false;
        }
        }
    }
    return true;
}

} // namespace

bool isCompleteJpeg(QIODevice &device)
{
    ByteWalker in(device);
    quint8 start[2];
    if (!in.bytes(start, 2) || start[0] != 0xFF || start[1] != 0xD8)
        return false;
    qint64 scanLimit = -1; // known once the frame header has been read
    bool scanned = false;
    for (;;) {
        quint8 marker = 0;
        if (!in.byte(marker) || marker != 0xFF)
            return false;
        while (marker == 0xFF) { // fill bytes may precede a marker
            if (!in.byte(marker))
                return false;
        }
        if (marker == 0xD9)
            return scanned;
        if (marker == 0xD8 || marker == 0x00)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        quint8 lengthBytes[2];
        if (!in.bytes(lengthBytes, 2))
            return false;
        const int length = int(bigEndian(lengthBytes, 2)) - 2;
        if (length < 0)
            return false;
        if (isFrameHeader(marker)) {
            scanLimit = codedDataLimit(in, length);
            if (scanLimit < 0)
                return false;
        } else if (!in.skip(length)) {
            return false;
        }
        if (marker == 0xDA) {
            if (scanLimit < 0 || !in.skipCodedData(scanLimit))
                return false;
            scanned = true;
        }
    }
}

bool isCompletePng(QIODevice &device)
{
    ByteWalker in(device);
    static constexpr quint8 Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    quint8 signature[8];
    if (!in.bytes(signature, 8) || std::memcmp(signature, Signature, 8) != 0)
        return false;
    for (;;) {
        quint8 head[8]; // length, then type
        if (!in.bytes(head, 8))
            return false;
        const quint32 length = bigEndian(head, 4);
        if (length > 0x7FFFFFFFu)
            return false;
        for (int i = 4; i < 8; ++i) {
            if (!((head[i] >= 'A' && head[i] <= 'Z') || (head[i] >= 'a' && head[i] <= 'z')))
                return false;
        }
        if (!in.skip(qint64(length) + 4)) // the data and its CRC
            return false;
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return true;
    }
}

bool isCompleteGif(QIODevice &device)
{
    ByteWalker in(device);
    quint8 header[13]; // signature and version, then the logical screen
    if (!in.bytes(header, 13) ||
        (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0))
        return false;
    const auto colourTable = [](quint8 flags) { return (flags & 0x80) ? qint64(3) << ((flags & 7) + 1) : 0; };
    if (!in.skip(colourTable(header[10])))
        return false;
    for (;;) {
        quint8 introducer = 0;
        if (!in.byte(introducer))
            return false;
        if (introducer == 0x21) { // an extension: its label, then its data
            quint8 label = 0;
            if (!in.byte(label) || !skipSubBlocks(in))
                return false;
        } else if (introducer == 0x2C) { // an image: its position and size, flags, colour table, codes
            quint8 descriptor[9];
            quint8 codeSize = 0;
            if (!in.bytes(descriptor, 9) || !in.skip(colourTable(descriptor[8])) || !in.byte(codeSize))
                return false;
            const qint64 pixels = qint64(littleEndian(descriptor + 4, 2)) * littleEndian(descriptor + 6, 2);
            return gifCodesCoverImage(in, codeSize, pixels);
        } else {
            return false; // the trailer before any image, or no block at all
        }
    }
}

bool isCompleteBmp(QIODevice &device)
{
    ByteWalker in(device);
    quint8 file[14];
    quint8 sizeBytes[4];
    if (!in.bytes(file, 14) || file[0] != 'B' || file[1] != 'M' || !in.bytes(sizeBytes, 4))
        return false;
    const quint32 infoSize = littleEndian(sizeBytes, 4);
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = BmpRgb, coloursUsed = 0;
    int colourEntry = 4;
    if (infoSize == 12) { // the old OS/2 header: 16-bit sizes, 3-byte colours
        quint8 info[8];
        if (!in.bytes(info, 8))
            return false;
        width = qint16(littleEndian(info, 2));
        height = qint16(littleEndian(info + 2, 2));
        bits = littleEndian(info + 6, 2);
        colourEntry = 3;
    } else if (infoSize >= 40 && infoSize <= 124) {
        quint8 info[36];
        if (!in.bytes(info, 36))
            return false;
        width = qint32(littleEndian(info, 4));
        height = qint32(littleEndian(info + 4, 4));
        bits = littleEndian(info + 10, 2);
        compression = littleEndian(info + 12, 4);
        coloursUsed = littleEndian(info + 28, 4);
    } else {
        return false;
    }
    height = height < 0 ? -height : height; // a negative height stores the rows top down
    if (width <= 0 || height == 0 || bits == 0 || bits > 32)
        return false;
    // The headers, the colour masks after a 40-byte header, the colour table.
    qint64 headersEnd = 14 + qint64(infoSize);
    if (infoSize == 40 && compression == BmpBitFields)
        headersEnd += 12;
    else if (infoSize == 40 && compression == BmpAlphaBitFields)
        headersEnd += 16;
    if (bits <= 8)
        headersEnd += qint64(coloursUsed ? coloursUsed : 1u << bits) * colourEntry;
    // The pixels start at the offset the file header gives, or right after
    // the headers when that offset points into them.
    const qint64 pixels = std::max<qint64>(littleEndian(file + 10, 4), headersEnd);
    const qint64 available = device.size() - pixels;
    if (available < 0)
        return false;
    if (compression == BmpRgb || compression == BmpBitFields || compression == BmpAlphaBitFields) {
        const qint64 rowBytes = (width * bits + 31) / 32 * 4; // rows are padded to 4 bytes
        return rowBytes <= available / height;
    }
    if (compression == BmpRle8 || compression == BmpRle4)
        return in.skip(pixels - in.pos()) && skipRunLengthRows(in, width, height, compression == BmpRle4);
    return false; // an embedded JPEG or PNG, which Qt's reader does not read
}

} // namespace qv::structure
