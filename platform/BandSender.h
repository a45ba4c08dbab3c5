#pragma once

#include <QList>
#include <QRect>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qv
{

// Sends a picture's bands to the window system while the picture is still
// being decoded, so that the server receives the top of the picture while
// the decoder works on the rest. A thread of its own sends each band as
// soon as all of its rows are decoded. The bands are ordered from the top,
// as pictureBands() returns them, and send() is called in that order on the
// sending thread.
class BandSender
{
public:
    using Send = std::function<void(const QRect &band)>;

    BandSender(QList<QRect> bands, Send send);
    // Stops the thread as finish() does.
    ~BandSender();

    BandSender(const BandSender &) = delete;
    BandSender &operator=(const BandSender &) = delete;

    // Called from the decoding thread when the rows above `rows` are
    // decoded. Their pixels are visible to send().
    void rowsDecoded(int rows);
    // Called when decoding ends. Waits until every band whose rows are
    // decoded has been sent and returns whether that was all of them.
    bool finish();

private:
    void sendAsRowsCome();

    const QList<QRect> m_bands;
    const Send m_send;
    std::mutex m_mutex;
    std::condition_variable m_rowsCame;
    int m_rows = 0;       // guarded by m_mutex
    bool m_ended = false; // guarded by m_mutex
    // The rows the waiting band needs; rowsDecoded() does not wake the
    // thread for fewer.
    std::atomic<int> m_awaited{0};
    qsizetype m_sent = 0; // written by the thread, read after it is joined
    std::thread m_thread;
};

} // namespace qv
