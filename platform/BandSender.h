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
// being decoded: on a thread of its own, each band as soon as every row
// under it is in place, so that the window system takes in the top of the
// picture while the decoder works on the rest. The bands come from the top
// (as pictureBands() gives them); send() is called for them in their order,
// on that thread.
class BandSender
{
public:
    using Send = std::function<void(const QRect &band)>;

    BandSender(QList<QRect> bands, Send send);
    // Stops as finish() does.
    ~BandSender();

    BandSender(const BandSender &) = delete;
    BandSender &operator=(const BandSender &) = delete;

    // From the decoding thread: the rows above `rows` are in place. What
    // they hold is seen by send().
    void rowsDecoded(int rows);
    // No more rows come: waits until every band whose rows are in place has
    // been sent, and says whether that was all of them. Call it once.
    bool finish();

private:
    void sendAsRowsCome();

    const QList<QRect> m_bands;
    const Send m_send;
    std::mutex m_mutex;
    std::condition_variable m_rowsCame;
    int m_rows = 0;       // guarded by m_mutex
    bool m_ended = false; // guarded by m_mutex
    // The rows the band waited for needs: fewer are not worth a word.
    std::atomic<int> m_awaited{0};
    qsizetype m_sent = 0; // the thread's, read once it is joined
    std::thread m_thread;
};

} // namespace qv
