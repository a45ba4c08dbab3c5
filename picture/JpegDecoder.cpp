#include "picture/JpegDecoder.h"

#include "picture/PagesMappedAhead.h"

#include <QFile>

#ifdef QV_WITH_JPEG_TURBO
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#endif

namespace qv
{

#ifdef QV_WITH_JPEG_TURBO

namespace
{

// The decoder's state, plain C only: an error or a warning longjmp()s back
// to the call that began the step, so no object with a destructor may live
// in between.
struct Decoding {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf failed;
    jpeg_source_mgr source;
    // The file, read from its current position; or, for the decoder of a
    // later part of the picture, its descriptor, read with pread() at `at`,
    // which does not move the file's position.
    QFile *file;
    int descriptor;
    qint64 at;
    // The file is read in pieces of this size, so that no more than this is
    // in memory at once and a motion photo's video after the picture is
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

// A warning (truncated or damaged data) stops the decoding too: Qt's reader
// then reads the file and reports the problem.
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

qint64 readFrom(Decoding &d)
{
    if (d.file)
        return d.file->read(reinterpret_cast<char *>(d.piece), qint64(sizeof d.piece));
#ifdef Q_OS_UNIX
    for (;;) {
        const ssize_t got = pread(d.descriptor, d.piece, sizeof d.piece, off_t(d.at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            d.at += got;
        return got;
    }
#else
    return -1;
#endif
}

boolean readPiece(j_decompress_ptr info)
{
    Decoding &d = decodingOf(reinterpret_cast<j_common_ptr>(info));
    const qint64 got = readFrom(d);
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

struct DestroyDecoding {
    void operator()(Decoding *d) const
    {
        jpeg_destroy_decompress(&d->info); // safe for one never created: its state is all zero
        delete d;
    }
};
using DecodingPtr = std::unique_ptr<Decoding, DestroyDecoding>;

// A decoder that reads file from its current position or, with no file,
// descriptor from offset at.
DecodingPtr newDecoding(QFile *file, int descriptor, qint64 at)
{
    // On the heap because the read buffer makes it large; zero-initialised.
    DecodingPtr d(new Decoding{});
    d->info.err = jpeg_std_error(&d->errors);
    d->errors.error_exit = fail;
    d->errors.emit_message = warn;
    d->errors.output_message = noMessage;
    d->file = file;
    d->descriptor = descriptor;
    d->at = at;
    d->source.init_source = startReading;
    d->source.fill_input_buffer = readPiece;
    d->source.skip_input_data = skipBytes;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = endReading;
    d->source.next_input_byte = nullptr;
    d->source.bytes_in_buffer = 0;
    return d;
}

// Reads the header and works out the picture's size; false on an error, or
// for a colour space the painting format cannot hold (CMYK).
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

// Notified of the rows decoded so far, counted from the picture's top;
// returns false to stop the decoding.
using RowsDone = std::function<bool(int rows)>;

// Decodes the rows from `from` up to (not including) `to` into memory of
// the picture's size, notifying rowsDone after each; the rows above `from`
// are skipped without being decoded. False on an error, a warning or a stop.
bool readRows(Decoding &d, uchar *bits, qsizetype bytesPerLine, int from, int to, const RowsDone &rowsDone)
{
    if (setjmp(d.failed))
        return false;
    jpeg_start_decompress(&d.info);
    if (from > 0 && jpeg_skip_scanlines(&d.info, JDIMENSION(from)) != JDIMENSION(from))
        return false;
    while (int(d.info.output_scanline) < to) {
        JSAMPROW row = bits + qsizetype(d.info.output_scanline) * bytesPerLine;
        jpeg_read_scanlines(&d.info, &row, 1);
        if (!rowsDone(int(d.info.output_scanline)))
            return false;
    }
    // Only the last part reads the data to the picture's end, which checks
    // all of it, since it read the earlier parts' data on the way.
    if (to == int(d.info.output_height))
        jpeg_finish_decompress(&d.info);
    return true;
}

// Below this size (4 megapixels) a picture is decoded in one part: each part
// reads the file from its start, and for a small picture the parallel
// decoding does not make up for that time.
constexpr qsizetype SmallestSplit = 16 * 1024 * 1024;
// The most parts a picture is decoded in: one on the calling thread, each
// of the others on a thread of its own.
constexpr int MostParts = 3;

// How many parts the picture is decoded in, in parallel. Each part's decoder
// reads the file up to the end of its part but decodes only its own rows, so
// the picture takes about as long as its last part plus reading the rest. A
// progressive picture would keep all its coefficients in every decoder, so
// it is decoded in one part.
int partsFor([[maybe_unused]] const Decoding &d, [[maybe_unused]] qsizetype bytes,
             [[maybe_unused]] int descriptor, [[maybe_unused]] int asked)
{
#ifdef Q_OS_UNIX
    if (bytes < SmallestSplit || d.info.progressive_mode || descriptor < 0)
        return 1;
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(asked > 0 ? asked : cores - 1, 1, MostParts);
#else
    return 1; // later parts read the file with pread()
#endif
}

// The picture's memory, which every part decodes its rows into.
struct Canvas {
    uchar *bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
};

// A later part of the picture, decoded on a thread of its own.
struct Part {
    int from = 0;
    int to = 0;
    // Guarded by Parts::mutex:
    int rows = 0; // the rows decoded, counted from the picture's top
    bool ended = false;
    bool whole = false;
};

struct Parts {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stop{false};
    std::vector<Part> parts;
    std::vector<std::thread> threads;

    ~Parts()
    {
        stop.store(true);
        for (std::thread &thread : threads)
            thread.join();
    }
};

// How many rows a part decodes between notices of its progress.
constexpr int RowsBetweenNotices = 16;

void decodePart(Parts &parts, Part &part, int descriptor, qint64 start, const Canvas &canvas)
{
    DecodingPtr d;
    try {
        d = newDecoding(nullptr, descriptor, start);
    } catch (...) {
        const std::lock_guard lock(parts.mutex);
        part.ended = true;
        parts.changed.notify_all();
        return;
    }
    int notified = part.from;
    const auto notify = [&](int rows) {
        if (rows - notified >= RowsBetweenNotices || rows == part.to) {
            {
                const std::lock_guard lock(parts.mutex);
                part.rows = rows;
            }
            parts.changed.notify_all();
            notified = rows;
        }
        return !parts.stop.load(std::memory_order_relaxed);
    };
    // The same picture, read through the same open file.
    bool whole = false;
    try {
        whole = readHeader(*d) && int(d->info.output_width) == canvas.width &&
                int(d->info.output_height) == canvas.height &&
                readRows(*d, canvas.bits, canvas.bytesPerLine, part.from, part.to, notify);
    } catch (...) {
        whole = false; // no exception may leave the thread: the part ends undecoded
    }
    {
        const std::lock_guard lock(parts.mutex);
        part.ended = true;
        part.whole = whole;
    }
    parts.changed.notify_all();
}

// Waits for each later part in turn, notifying progress of its rows as they
// arrive; true when every part was decoded whole.
bool awaitParts(Parts &parts, const DecodeProgress &progress)
{
    bool whole = true;
    for (Part &part : parts.parts) {
        std::unique_lock lock(parts.mutex);
        int notified = part.from;
        for (;;) {
            parts.changed.wait(lock, [&] { return part.rows > notified || part.ended; });
            const int rows = part.rows;
            const bool ended = part.ended;
            const bool partWhole = part.whole;
            lock.unlock();
            if (rows > notified && progress.rowsDecoded)
                progress.rowsDecoded(rows);
            notified = std::max(notified, rows);
            lock.lock();
            if (ended) {
                whole = partWhole;
                break;
            }
        }
        if (!whole)
            return false;
    }
    return true;
}

// Notifies progress.finished() exactly once: with the result given to
// notify(), or, when the decoding ends without it (an early return or an
// exception), with the picture not decoded whole.
class FinishedNotice
{
public:
    explicit FinishedNotice(const DecodeProgress &progress) : m_progress(progress) {}
    ~FinishedNotice()
    {
        if (!m_notified)
            notify(false);
    }
    FinishedNotice(const FinishedNotice &) = delete;
    FinishedNotice &operator=(const FinishedNotice &) = delete;

    void notify(bool whole)
    {
        m_notified = true;
        if (m_progress.finished)
            m_progress.finished(whole);
    }

private:
    const DecodeProgress &m_progress;
    bool m_notified = false;
};

// Decodes the picture in count parts in parallel: the first on this thread
// with d, the others on threads that read descriptor from start. True when
// every part was decoded whole; every thread has finished on return.
bool decodeInParts(Decoding &d, const Canvas &canvas, int count, int descriptor, qint64 start,
                   const DecodeProgress &progress)
{
    // The parts start on whole rows of blocks.
    const int rowGroup = std::max(1, d.info.max_v_samp_factor * DCTSIZE);
    const auto boundary = [&](int part) {
        return part >= count ? canvas.height
                             : std::min(canvas.height, canvas.height / count * part / rowGroup * rowGroup);
    };
    Parts later;
    later.parts.resize(size_t(count - 1));
    for (int i = 1; i < count; ++i)
        later.parts[size_t(i - 1)] = Part{boundary(i), boundary(i + 1)};
    try {
        for (Part &part : later.parts)
            later.threads.emplace_back(decodePart, std::ref(later), std::ref(part), descriptor, start,
                                       canvas);
    } catch (const std::system_error &) {
        return false; // no thread could be started: Qt's reader reads the picture
    }
    const RowsDone notify = [&progress](int rows) {
        if (progress.rowsDecoded)
            progress.rowsDecoded(rows);
        return true;
    };
    return readRows(d, canvas.bits, canvas.bytesPerLine, 0, boundary(1), notify) &&
           awaitParts(later, progress);
}

} // namespace

std::optional<QImage> decodeJpeg(QFile &file, const DecodeProgress &progress, int parts)
{
    const qint64 start = file.pos();
    const DecodingPtr d = newDecoding(&file, -1, 0);
    if (!readHeader(*d))
        return std::nullopt;
    const int width = int(d->info.output_width);
    const int height = int(d->info.output_height);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // From now on the memory is written through this pointer, so the picture
    // is not detached from the copy passed to progress.started().
    const Canvas canvas{image.bits(), image.bytesPerLine(), width, height};
    const PagesMappedAhead mapped(canvas.bits, image.sizeInBytes());
    // Whatever happens from here on, progress is notified of the end before
    // the picture's memory is released.
    FinishedNotice end(progress);
    if (progress.started)
        progress.started(image);

    const int descriptor = file.handle();
    const int count = partsFor(*d, image.sizeInBytes(), descriptor, parts);
    const bool whole = decodeInParts(*d, canvas, count, descriptor, start, progress);
    end.notify(whole);
    if (!whole)
        return std::nullopt;
    return image;
}

#else

std::optional<QImage> decodeJpeg(QFile &, const DecodeProgress &, int)
{
    return std::nullopt;
}

#endif

} // namespace qv
