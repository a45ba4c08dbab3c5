#include "picture/JpegDecoder.h"

#include "picture/PagesMappedAhead.h"

#include <QFile>

#ifdef QV_WITH_JPEG_TURBO
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <memory>

#include <jpeglib.h>
#endif

namespace qv
{

#ifdef QV_WITH_JPEG_TURBO

namespace
{

// The decoder's state, all of it plain C: an error or a warning jumps back
// to the call that began the step, and nothing with a destructor may stand
// in between.
struct Decoding {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf failed;
    jpeg_source_mgr source;
    QFile *file;
    // The file is read a piece at a time: only this much of it is ever in
    // the program's memory, and a motion photo's video after the picture is
    // never read.
    JOCTET piece[256 * 1024];
};

Decoding &decodingOf(j_common_ptr info)
{
    return *reinterpret_cast<Decoding *>(reinterpret_cast<char *>(info) - offsetof(Decoding, info));
}

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(decodingOf(info).failed, 1);
}

// A warning (data that ends early or is damaged) stops the decoding too: Qt's
// reader then reads the file and says what is wrong with it.
void warn(j_common_ptr info, int level)
{
    if (level < 0)
        fail(info);
}

void noMessage(j_common_ptr)
{
}

void startReading(j_decompress_ptr)
{
}

boolean readPiece(j_decompress_ptr info)
{
    Decoding &d = decodingOf(reinterpret_cast<j_common_ptr>(info));
    const qint64 got = d.file->read(reinterpret_cast<char *>(d.piece), qint64(sizeof d.piece));
    if (got <= 0)
        fail(reinterpret_cast<j_common_ptr>(info)); // the file ends before the picture does
    d.source.next_input_byte = d.piece;
    d.source.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipBytes(j_decompress_ptr info, long count)
{
    Decoding &d = decodingOf(reinterpret_cast<j_common_ptr>(info));
    while (count > 0) {
        if (d.source.bytes_in_buffer == 0)
            readPiece(info);
        const size_t step = std::min(size_t(count), d.source.bytes_in_buffer);
        d.source.next_input_byte += step;
        d.source.bytes_in_buffer -= step;
        count -= long(step);
    }
}

void endReading(j_decompress_ptr)
{
}

// Reads the header and works out the picture's size; false on an error, or
// for a colour space the picture format cannot hold (CMYK).
bool readHeader(Decoding &d)
{
    if (setjmp(d.failed))
        return false;
    jpeg_create_decompress(&d.info);
    d.info.src = &d.source;
    jpeg_read_header(&d.info, TRUE);
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
        return false;
        // 0xffRRGGBB in memory order; the decoder fills the unused byte with 0xff.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    d.info.out_color_space = JCS_EXT_BGRX;
#else
    d.info.out_color_space = JCS_EXT_XRGB;
#endif
    jpeg_calc_output_dimensions(&d.info);
    return d.info.output_components == 4;
}

// Decodes the rows into memory of the picture's size, telling progress of
// each; false on an error or a warning.
bool readRows(Decoding &d, uchar *bits, qsizetype bytesPerLine, const DecodeProgress &progress)
{
    if (setjmp(d.failed))
        return false;
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = bits + qsizetype(d.info.output_scanline) * bytesPerLine;
        jpeg_read_scanlines(&d.info, &row, 1);
        if (progress.rowsDecoded)
            progress.rowsDecoded(int(d.info.output_scanline));
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

std::optional<QImage> decodeJpeg(QFile &file, const DecodeProgress &progress)
{
    // Large (the piece read): on the heap.
    auto d = std::make_unique<Decoding>();
    d->info.err = jpeg_std_error(&d->errors);
    d->errors.error_exit = fail;
    d->errors.emit_message = warn;
    d->errors.output_message = noMessage;
    d->file = &file;
    d->source.init_source = startReading;
    d->source.fill_input_buffer = readPiece;
    d->source.skip_input_data = skipBytes;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = endReading;
    d->source.next_input_byte = nullptr;
    d->source.bytes_in_buffer = 0;
    struct Cleanup {
        jpeg_decompress_struct &info;
        ~Cleanup() { jpeg_destroy_decompress(&info); }
    } cleanup{d->info};

    if (!readHeader(*d))
        return std::nullopt;
    const int width = int(d->info.output_width);
    const int height = int(d->info.output_height);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // The memory is written through this from now on: the picture is not
    // detached from whoever progress shows it to.
    uchar *const bits = image.bits();
    const PagesMappedAhead mapped(bits, image.sizeInBytes());
    if (progress.started)
        progress.started(image);
    const bool whole = readRows(*d, bits, image.bytesPerLine(), progress);
    if (progress.finished)
        progress.finished(whole);
    if (!whole)
        return std::nullopt;
    return image;
}

#else

std::optional<QImage> decodeJpeg(QFile &, const DecodeProgress &)
{
    return std::nullopt;
}

#endif

} // namespace qv
