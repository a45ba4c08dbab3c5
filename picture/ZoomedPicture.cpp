#include "picture/ZoomedPicture.h"

#include "core/Zoom.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace qv
{

namespace
{

// Weights are in 1/256.
constexpr int WeightOne = 256;

// Which source pixels of a line make up each shown pixel of the line, and
// with what weights (summing to WeightOne).
struct Taps {
    struct Tap {
        int index;
        int weight;
    };
    std::vector<int> first; // the first tap of each pixel shown, and one past the last
    std::vector<Tap> taps;
    int lowest = 0;  // the first source pixel any tap reads
    int highest = 0; // the last one

    void add(int index, int weight) { taps.push_back({index, weight}); }
    void endPixel() { first.push_back(int(taps.size())); }
};

// Rounds the weights of the last pixel added so that they sum to WeightOne
// exactly, the rest going to its largest tap.
void balanceLast(Taps &taps)
{
    const int begin = taps.first[taps.first.size() - 2];
    const int end = int(taps.taps.size());
    int sum = 0;
    int largest = begin;
    for (int i = begin; i < end; ++i) {
        sum += taps.taps[i].weight;
        if (taps.taps[i].weight > taps.taps[largest].weight)
            largest = i;
    }
    taps.taps[largest].weight += WeightOne - sum;
}

// The taps for each shown pixel in [from, to) of a line of `shown` pixels:
// the average of the `source` pixels its area covers.
Taps areaTaps(int source, int shown, int from, int to)
{
    Taps taps;
    taps.first.push_back(0);
    const double ratio = double(source) / shown;
    for (int t = from; t < to; ++t) {
        const double begin = t * ratio;
        const double end = std::min(double(source), (t + 1) * ratio);
        for (int i = int(begin); i < end; ++i) {
            const double covered = std::min(end, i + 1.0) - std::max(begin, double(i));
            if (covered > 0)
                taps.add(i, int(std::lround(covered / ratio * WeightOne)));
        }
        taps.endPixel();
        balanceLast(taps);
    }
    return taps;
}

// The taps for each shown pixel, interpolated between its two nearest source
// pixels.
Taps smoothTaps(int source, int shown, int from, int to)
{
    Taps taps;
    taps.first.push_back(0);
    const double ratio = double(source) / shown;
    for (int t = from; t < to; ++t) {
        const double at = std::clamp((t + 0.5) * ratio - 0.5, 0.0, double(source - 1));
        const int left = int(at);
        const int weight = int(std::lround((at - left) * WeightOne));
        taps.add(left, WeightOne - weight);
        if (weight > 0)
            taps.add(std::min(left + 1, source - 1), weight);
        taps.endPixel();
    }
    return taps;
}

void findRange(Taps &taps)
{
    taps.lowest = taps.taps.front().index;
    taps.highest = taps.taps.front().index;
    for (const Taps::Tap &tap : taps.taps) {
        taps.lowest = std::min(taps.lowest, tap.index);
        taps.highest = std::max(taps.highest, tap.index);
    }
}

// Runs work(from, to) over [0, count) in parts on the pool's threads and
// this one, when the work is large enough to be worth it.
void inParts(int count, qint64 cost, const std::function<void(int, int)> &work)
{
    constexpr qint64 CostPerPart = 256 * 1024;
    const int parts =
        int(std::clamp<qint64>(cost / CostPerPart, 1, std::min(QThread::idealThreadCount(), 8)));
    if (parts <= 1 || count < parts) {
        work(0, count);
        return;
    }
    QSemaphore done;
    for (int part = 1; part < parts; ++part) {
        const int from = count * part / parts;
        const int to = count * (part + 1) / parts;
        QThreadPool::globalInstance()->start([&work, &done, from, to] {
            work(from, to);
            done.release();
        });
    }
    work(0, count / parts);
    done.acquire(parts - 1);
}

// A pixel's four channels spread to 16 bits each, so that one multiply
// weights them all: a channel (at most 255) times a weight (at most 256),
// summed over weights totalling WeightOne, stays within its 16 bits.
inline quint64 spread(QRgb pixel)
{
    const quint64 p = pixel;
    return (p & 0xffu) | ((p & 0xff00u) << 8) | ((p & 0xff0000u) << 16) | ((p & 0xff000000u) << 24);
}

// Packs the weighted sum back into a pixel, rounding each channel.
inline QRgb gather(quint64 sum)
{
    sum += 0x0080008000800080ull;
    return QRgb(((sum >> 8) & 0xffu) | ((sum >> 16) & 0xff00u) | ((sum >> 24) & 0xff0000u) |
                ((sum >> 32) & 0xff000000u));
}

// The pixels of in weighted by taps, one output pixel for each tap list.
inline void weigh(const QRgb *in, QRgb *out, const Taps &taps, int count)
{
    for (int x = 0; x < count; ++x) {
        quint64 sum = 0;
        for (int i = taps.first[x]; i < taps.first[x + 1]; ++i)
            sum += quint64(taps.taps[i].weight) * spread(in[taps.taps[i].index]);
        out[x] = gather(sum);
    }
}

// The part of source scaled with these taps along each side: first along
// the lines, for every source line the rows read, then across the lines.
QImage scaled(const QImage &source, const Taps &columns, const Taps &rows)
{
    const int width = int(columns.first.size()) - 1;
    const int height = int(rows.first.size()) - 1;
    QImage out(width, height, source.format());
    const int lines = rows.highest - rows.lowest + 1;
    QImage across(width, lines, source.format());
    if (out.isNull() || across.isNull())
        return {};
    inParts(lines, qint64(lines) * width, [&](int from, int to) {
        for (int line = from; line < to; ++line)
            weigh(reinterpret_cast<const QRgb *>(source.constScanLine(rows.lowest + line)),
                  reinterpret_cast<QRgb *>(across.scanLine(line)), columns, width);
    });
    inParts(height, qint64(height) * width, [&](int from, int to) {
        std::vector<const QRgb *> in;
        for (int y = from; y < to; ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            const int begin = rows.first[y];
            const int end = rows.first[y + 1];
            in.clear();
            for (int i = begin; i < end; ++i)
                in.push_back(
                    reinterpret_cast<const QRgb *>(across.constScanLine(rows.taps[i].index - rows.lowest)));
            for (int x = 0; x < width; ++x) {
                quint64 sum = 0;
                for (int i = begin; i < end; ++i)
                    sum += quint64(rows.taps[i].weight) * spread(in[std::size_t(i - begin)][x]);
                line[x] = gather(sum);
            }
        }
    });
    return out;
}

// Each shown pixel copies the source pixel under its centre.
QImage squares(const QImage &source, QSize shown, const QRect &rect)
{
    QImage out(rect.size(), source.format());
    if (out.isNull())
        return out;
    std::vector<int> columns(std::size_t(rect.width()));
    for (int x = 0; x < rect.width(); ++x)
        columns[x] = int(qint64(rect.left() + x) * source.width() / shown.width());
    for (int y = 0; y < rect.height(); ++y) {
        const int from = int(qint64(rect.top() + y) * source.height() / shown.height());
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(from));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < rect.width(); ++x)
            line[x] = in[columns[x]];
    }
    return out;
}

// The average of four packed pixels, channel by channel, rounded.
inline QRgb average4(QRgb a, QRgb b, QRgb c, QRgb d)
{
    const quint32 evens = (a & 0x00ff00ffu) + (b & 0x00ff00ffu) + (c & 0x00ff00ffu) + (d & 0x00ff00ffu);
    const quint32 odds = ((a >> 8) & 0x00ff00ffu) + ((b >> 8) & 0x00ff00ffu) + ((c >> 8) & 0x00ff00ffu) +
                         ((d >> 8) & 0x00ff00ffu);
    return (((evens + 0x00020002u) >> 2) & 0x00ff00ffu) | ((((odds + 0x00020002u) >> 2) & 0x00ff00ffu) << 8);
}

} // namespace

QImage halved(const QImage &picture)
{
    const int width = (picture.width() + 1) / 2;
    const int height = (picture.height() + 1) / 2;
    QImage out(width, height, picture.format());
    if (out.isNull())
        return out;
    const int lastX = picture.width() - 1;
    const int lastY = picture.height() - 1;
    inParts(height, qint64(width) * height * 4, [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const auto *top = reinterpret_cast<const QRgb *>(picture.constScanLine(2 * y));
            const auto *bottom =
                reinterpret_cast<const QRgb *>(picture.constScanLine(std::min(2 * y + 1, lastY)));
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int left = 2 * x;
                const int right = std::min(left + 1, lastX);
                line[x] = average4(top[left], top[right], bottom[left], bottom[right]);
            }
        }
    });
    return out;
}

ZoomedPicture::ZoomedPicture(QImage picture) : m_picture(std::move(picture))
{
}

void ZoomedPicture::setView(int percent, Orientation turn)
{
    m_percent = std::clamp(percent, SmallestZoom, LargestZoom);
    m_turn = turn;
}

bool ZoomedPicture::isAsStored() const
{
    return m_percent == ActualSize && m_turn.isIdentity();
}

QSize ZoomedPicture::size() const
{
    if (m_picture.isNull())
        return {};
    return m_turn.orientedSize(zoomedSize(logicalSize(), m_percent));
}

QSize ZoomedPicture::logicalSize() const
{
    return m_picture.deviceIndependentSize().toSize();
}

const QImage &ZoomedPicture::reducedFor(QSize scaled) const
{
    // The smallest copy still as large as the picture shown.
    const QImage *from = &m_picture;
    for (qsizetype level = 0;; ++level) {
        const QSize half((from->width() + 1) / 2, (from->height() + 1) / 2);
        if (half.width() < scaled.width() || half.height() < scaled.height() || half == from->size())
            return *from;
        if (level == m_reduced->size())
            m_reduced->append(halved(*from));
        from = &(*m_reduced)[level];
    }
}

QImage ZoomedPicture::part(const QRect &rect) const
{
    const QSize shown = size();
    const QRect wanted = rect.intersected(QRect(QPoint(0, 0), shown));
    if (wanted.isEmpty())
        return {};
    const QSize scaledSize = zoomedSize(logicalSize(), m_percent);
    // The part as it lies in the picture scaled but not turned.
    const QRect unturned = m_turn.inverted().mapRect(wanted, shown);
    QImage part;
    switch (zoomFilter(m_picture.size(), scaledSize)) {
    case ZoomFilter::Exact:
        part = m_picture.copy(unturned);
        break;
    case ZoomFilter::AreaAverage: {
        const QImage &source = reducedFor(scaledSize);
        Taps columns = areaTaps(source.width(), scaledSize.width(), unturned.left(), unturned.right() + 1);
        Taps rows = areaTaps(source.height(), scaledSize.height(), unturned.top(), unturned.bottom() + 1);
        findRange(columns);
        findRange(rows);
        part = scaled(source, columns, rows);
        break;
    }
    case ZoomFilter::Smooth: {
        Taps columns =
            smoothTaps(m_picture.width(), scaledSize.width(), unturned.left(), unturned.right() + 1);
        Taps rows =
            smoothTaps(m_picture.height(), scaledSize.height(), unturned.top(), unturned.bottom() + 1);
        findRange(columns);
        findRange(rows);
        part = scaled(m_picture, columns, rows);
        break;
    }
    case ZoomFilter::Squares:
        part = squares(m_picture, scaledSize, unturned);
        break;
    }
    // The part maps pixel for pixel onto what it is painted into.
    part.setDevicePixelRatio(1);
    if (m_turn.isMirrored())
        part.mirror(true, false);
    if (m_turn.quarterTurns() != 0)
        part = part.transformed(QTransform().rotate(90.0 * m_turn.quarterTurns()));
    return part;
}

qint64 ZoomedPicture::reducedBytes() const
{
    qint64 bytes = 0;
    for (const QImage &level : std::as_const(*m_reduced))
        bytes += level.sizeInBytes();
    return bytes;
}

} // namespace qv
