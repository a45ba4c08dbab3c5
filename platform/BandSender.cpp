/*
 * Hands decoded rows from the decoding thread to a sending thread: rowsDecoded() raises a
 * mutex-guarded count, sendAsRowsCome() waits on it band by band, and finish() ends the wait and
 * joins.
 */
#include "platform/BandSender.h"

#include <utility>

namespace qv
{

// m_thread is declared last, so the members its function uses exist before it starts.
BandSender::BandSender(QList<QRect> bands, Send send)
    : m_bands(std::move(bands)), m_send(std::move(send)), m_thread([this] { sendAsRowsCome(); })
{
}

BandSender::~BandSender()
{
    finish();
}

void BandSender::rowsDecoded(int rows)
{
    // While 200 rows are awaited, a report of 150 returns here without locking.
    if (rows < m_awaited.load(std::memory_order_relaxed))
        return;
    {
        // Locking after the rows were written makes them visible to the
        // sending thread, which locks the mutex next.
        const std::lock_guard lock(m_mutex);
        m_rows = rows;
    }
    m_rowsCame.notify_one();
}

bool BandSender::finish()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_rowsCame.notify_one();
        m_thread.join();
    }
    return m_sent == m_bands.size();
}

void BandSender::sendAsRowsCome()
{
    for (const QRect &band : m_bands) {
        const int needed = band.y() + band.height();
        {
            std::unique_lock lock(m_mutex);
            m_awaited.store(needed, std::memory_order_relaxed);
            m_rowsCame.wait(lock, [&] { return m_rows >= needed || m_ended; });
            // After finish(), bands already decoded still go out; the first incomplete one ends
            // the thread.
            if (m_rows < needed)
                return;
        }
        m_send(band);
        ++m_sent;
    }
}

} // namespace qv
