#include "app/PosterTable.h"

#include "core/Log.h"
#include "platform/MemoryLimits.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "poster/PictureView.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"
#include "settings/PosterRecord.h"
#include "settings/RecentFiles.h"
#include "settings/SettingsStore.h"
#include "ui/KeyList.h"
#include "ui/Prompts.h"
#include "ui/RegionCapture.h"
#include "ui/TransparencyDialog.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace qv
{

namespace
{
// A step of the quit that throws is skipped, and the next one runs.
template <typename Step> void passOver(Step &&step)
{
    try {
        step();
    } catch (...) {
    }
}
} // namespace

PosterTable::PosterTable(WindowSystem &windowSystem, SettingsStore &store, Prompts &prompts)
    : m_windowSystem(windowSystem), m_store(store), m_prompts(prompts),
      m_compositorNotice(windowSystem, prompts), m_endProgram([](int status) {
          std::fflush(nullptr);
          std::_Exit(status);
      })
{
}

PosterTable::~PosterTable()
{
    m_dialog.reset();
    m_keyList.reset();
    for (PosterWindow *poster : m_posters)
        delete poster;
}

void PosterTable::restoreAll(const QStringList &pictures)
{
    // Queued first, so that a quit during the set-up reports them.
    m_waitingPictures += pictures;
    const int count = storedPosterCount(m_store);
    ++m_creating;
    m_restoring = true;
    for (int i = 0; i < count && !m_quit && !quitIfRequested(); ++i)
        createPoster();
    m_restoring = false;
    --m_creating;
    if (m_quit)
        return;
    finishPendingQuit();
    openWaitingPictures();
}

bool PosterTable::quitIfRequested()
{
    if (m_quit || !m_quitRequested || !m_quitRequested())
        return m_quit;
    quitBySystem();
    return true;
}

QList<std::pair<int, PosterRecord>> PosterTable::currentRecords() const
{
    QList<std::pair<int, PosterRecord>> records;
    records.reserve(m_openCount);
    for (const PosterWindow *poster : m_posters) {
        if (poster)
            records.append({poster->posterNumber(), poster->record(QPointF(poster->geometry().topLeft()))});
    }
    return records;
}

void PosterTable::finishPendingQuit()
{
    if (m_creating == 0 && m_quitPending) {
        m_quitPending = false;
        saveAndQuit(QuitBy::User);
    }
}

PosterWindow *PosterTable::createPoster(const PosterState *state, const QImage &picture)
{
    if (m_createdCount >= TableSize)
        return nullptr;
    // Adding a poster shows the hidden ones again first.
    setHidden(false);
    ++m_creating;
    const int windowNumber = m_createdCount;
    const PosterServices services{m_windowSystem, m_store, m_prompts, m_compositorNotice, m_pictures};
    auto *poster = new PosterWindow(services, *this, windowNumber, m_openCount);
    m_posters[windowNumber] = poster;
    if (!state)
        poster->restore(PosterRecord::read(m_store, windowNumber));
    else if (!picture.isNull())
        poster->restore(state->record, picture);
    else
        poster->restore(*state);
    ++m_createdCount;
    ++m_openCount;
    --m_creating;
    finishPendingQuit();
    openWaitingPictures();
    return openPoster(windowNumber);
}

namespace
{
// Without a window, use the primary screen's ratio: a new window opens there.
QSize inDevicePixels(const QWidget *window, QSize size)
{
    const qreal ratio = window ? window->devicePixelRatio() : qGuiApp->devicePixelRatio();
    return {qRound(size.width() * ratio), qRound(size.height() * ratio)};
}
} // namespace

PictureLimits PosterTable::pictureLimits(const PosterWindow &poster,
                                         std::function<QSize(QSize)> windowSizeFor)
{
    PictureLimits limits = m_pictureLimits;
    if (limits.memoryBytes <= 0)
        limits.memoryBytes = memoryBudgetOfThisMachine();
    limits.room = [this, &poster, budget = MemoryBudget(limits.memoryBytes),
                   windowSizeFor = std::move(windowSizeFor)](QSize shown, qint64 pictureBytes,
                                                             const QImage &decoded) {
        return pictureRoom(budget, &poster, windowSizeFor(shown), pictureBytes, decoded);
    };
    return limits;
}

PictureLimits PosterTable::newPictureLimits()
{
    PictureLimits limits = m_pictureLimits;
    if (limits.memoryBytes <= 0)
        limits.memoryBytes = memoryBudgetOfThisMachine();
    limits.room = [this, budget = MemoryBudget(limits.memoryBytes)](QSize shown, qint64 pictureBytes,
                                                                    const QImage &decoded) {
        // A picture's window is a pixel wider and taller than the picture.
        return pictureRoom(budget, nullptr, shown + QSize(1, 1), pictureBytes, decoded);
    };
    return limits;
}

MemoryRoom PosterTable::pictureRoom(const MemoryBudget &budget, const PosterWindow *poster, QSize windowSize,
                                    qint64 pictureBytes, const QImage &decoded) const
{
    QList<PosterMemory> posters;
    posters.reserve(m_openCount);
    PictureChange change;
    for (int i = 0; i < m_createdCount; ++i) {
        const PosterWindow *open = m_posters[i];
        if (!open)
            continue;
        if (open == poster)
            change.poster = int(posters.size());
        // With the halved copies a zoomed-out poster averages from.
        const ZoomedPicture &zoomed = open->pictureView().zoomed();
        posters.append({zoomed.picture().cacheKey(), zoomed.picture().sizeInBytes() + zoomed.reducedBytes(),
                        inDevicePixels(open, open->size()), open->isPaintedByWindowSystem()});
    }
    change.picture = decoded.isNull() ? 0 : decoded.cacheKey();
    change.pictureBytes = pictureBytes;
    change.windowSize = inDevicePixels(poster, windowSize);
    change.copyHeld =
        poster && !decoded.isNull() &&
        m_windowSystem.holdsPicture(poster, decoded, poster->palette().color(QPalette::Base), windowSize);
    return budget.roomFor(posters, m_windowSystem.shownPictureBytes(), change,
                          [this] { return m_windowSystem.hasCompositor(); });
}

void PosterTable::newPoster()
{
    // A poster whose set-up is still running holds the next window number.
    if (m_creating > 0)
        return;
    if (m_createdCount >= NewPosterLimit) {
        m_prompts.critical(nullptr, text::posterLimit(), text::posterLimitTitle());
        return;
    }
    createPoster();
}

void PosterTable::openAsNewPosters(const QStringList &paths)
{
    if (m_quit || m_quitPending)
        return;
    m_waitingPictures += paths;
    openWaitingPictures();
}

void PosterTable::openWaitingPictures()
{
    // One batch at a time: a picture's message box runs an event loop in
    // which more pictures may be handed over, and they are opened after
    // these.
    if (m_openingPictures || m_creating > 0)
        return;
    m_openingPictures = true;
    while (!m_waitingPictures.isEmpty() && !m_quit && !m_quitPending && !quitIfRequested()) {
        if (m_createdCount >= NewPosterLimit) {
            const auto refused = m_waitingPictures.size();
            qCWarning(lcProgram,
                      "%lld picture(s) not opened, from %s on: a run makes at most "
                      "%d posters",
                      static_cast<long long>(refused), qUtf8Printable(m_waitingPictures.constFirst()),
                      NewPosterLimit);
            m_waitingPictures.clear();
            m_prompts.critical(nullptr, text::posterLimit(), text::posterLimitTitle());
            break;
        }
        const QString path = m_waitingPictures.takeFirst();
        PosterWindow *poster = createPoster();
        if (poster && !poster->openChosenPicture(path)) {
            // When started from a terminal, the user sees why there too.
            qCWarning(lcProgram,
                      "%s did not open; its poster shows the program's own "
                      "picture",
                      qUtf8Printable(path));
        }
    }
    m_openingPictures = false;
}

void PosterTable::toggleHidden()
{
    setHidden(!m_hidden);
}

void PosterTable::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (hidden) {
        QList<QWidget *> open;
        for (PosterWindow *poster : m_posters) {
            if (poster)
                open.append(poster);
        }
        m_hiddenOrder.clear();
        for (QWidget *window : m_windowSystem.inStackingOrder(open)) {
            auto *poster = static_cast<PosterWindow *>(window);
            m_hiddenOrder.append(poster->windowNumber());
            poster->hide();
        }
        return;
    }
    // Each window shown again is placed on top of its layer, so show the
    // lowest first.
    for (const int windowNumber : std::as_const(m_hiddenOrder)) {
        if (PosterWindow *poster = openPoster(windowNumber))
            poster->showAgain();
    }
    m_hiddenOrder.clear();
}

void PosterTable::showKeyList()
{
    if (!m_keyList)
        m_keyList = std::make_unique<KeyListWindow>();
    m_keyList->showAndRaise();
}

void PosterTable::raiseAll()
{
    setHidden(false);
    for (PosterWindow *poster : m_posters) {
        if (poster)
            m_windowSystem.bringToFront(poster);
    }
}

bool PosterTable::isClosed(int windowNumber) const
{
    return windowNumber >= 0 && windowNumber < m_createdCount && !m_posters[windowNumber];
}

PosterWindow *PosterTable::openPoster(int windowNumber) const
{
    if (windowNumber < 0 || windowNumber >= m_createdCount)
        return nullptr;
    return m_posters[windowNumber];
}

void PosterTable::closePoster(PosterWindow &poster)
{
    closePoster(poster.windowNumber());
}

void PosterTable::closePoster(int windowNumber)
{
    closePoster(windowNumber, true);
}

void PosterTable::closePoster(int windowNumber, bool canReopen)
{
    PosterWindow *poster = openPoster(windowNumber);
    if (!poster)
        return;
    // The last poster's close ends the program, with every poster saved.
    if (m_openCount == 1) {
        quit();
        return;
    }
    if (canReopen)
        m_closed.push(poster->state());
    for (int later = windowNumber + 1; later < m_createdCount; ++later) {
        if (PosterWindow *next = m_posters[later])
            next->moveUpOne();
    }
    --m_openCount;
    m_posters[windowNumber] = nullptr;
    // The close comes from the poster's own handlers (its menu, its close
    // box), so it is deleted once they have returned.
    poster->hide();
    poster->deleteLater();
}

void PosterTable::saveAndQuit(QuitBy by)
{
    if (m_quit)
        return;
    // A quit by the user while posters are still being set up (from a modal
    // message box's loop) waits until they are all in the table, so that
    // none of them is left out of the store. A quit by the system does not
    // wait for a click: by now only posters being added can be unfinished.
    if (m_creating > 0 && by == QuitBy::User) {
        m_quitPending = true;
        return;
    }
    m_quit = true;
    // Before the posters are saved, every pasted or captured picture still
    // being written is either in its file or its poster is closed.
    finishPictureWrites();
    if (!writeStore()) {
        m_saveFailed = true;
        m_tellingUser = by == QuitBy::User;
        reportStoreFailure(m_prompts, m_store.errorString(), m_tellingUser);
        m_tellingUser = false;
    } else {
        removeUnnamedPictures();
    }
    endProgram();
}

void PosterTable::endProgram()
{
    // Report the pictures (from the command line or a second instance) that
    // the quit came before, so that the user can open them again.
    for (const QString &path : std::as_const(m_waitingPictures))
        qCWarning(lcProgram, "%s was not opened: the program was asked to end first", qUtf8Printable(path));
    const bool dropped = !m_waitingPictures.isEmpty();
    m_waitingPictures.clear();
    if (m_endProgram)
        m_endProgram(m_saveFailed || dropped ? 1 : 0);
}

void PosterTable::saveWithoutWindows()
{
    if (m_quit)
        return;
    m_quit = true;
    finishPictureWrites();
    if (!writeStore()) {
        m_saveFailed = true;
        reportStoreFailure(m_prompts, m_store.errorString(), false);
    } else {
        removeUnnamedPictures();
    }
}

void PosterTable::quitBySystem()
{
    // Once the quit has run, only its failure message can still be open,
    // and a quit by the system does not wait for the user's click.
    if (m_quit) {
        if (m_tellingUser)
            endProgram();
        return;
    }
    if (m_restoring) {
        // A stored poster's message is open. A save now would leave out the
        // posters not set up yet, and the store already holds them all.
        m_quit = true;
        endProgram();
        return;
    }
    saveAndQuit(QuitBy::System);
}

bool PosterTable::writeStore()
{
    // Everything is written to the store in memory and reaches the disk with
    // the single flush at the end, as one atomic replacement of the file.
    // Release the file descriptors held back for this moment.
    m_saveDescriptors.release();
    // Ask the window system for every open window's position in one batch;
    // it answers while the store takes its lock and reads its file, and
    // while the posters are recorded from the program's own state.
    QList<const QWidget *> open;
    for (const PosterWindow *poster : m_posters) {
        if (poster)
            open.append(poster);
    }
    WindowSystem::PositionAnswers answers;
    passOver([&] { answers = m_windowSystem.askPositions(open); });
    passOver([&] { m_store.prepareFlush(); });
    passOver([&] {
        // The program's own positions, replaced below by the answers that
        // arrive.
        const QList<std::pair<int, PosterRecord>> records = currentRecords();
        StoredPosters stored(records);
        QList<QPointF> positions;
        passOver([&] {
            if (answers)
                positions = answers();
        });
        for (qsizetype k = 0; k < std::min(positions.size(), open.size()); ++k) {
            const PosterRecord there = static_cast<const PosterWindow *>(open[k])->record(positions[k]);
            if (there.top != records[k].second.top || there.left != records[k].second.left)
                stored.setPosition(k, there.top, there.left);
        }
        stored.save(m_store);
    });
    bool saved = false;
    passOver([&] { saved = m_store.flush(); });
    return saved;
}

QString PosterTable::lastOpenedPicture() const
{
    return RecentFiles(m_store).latest();
}

TransparencyDialog &PosterTable::transparencyDialog()
{
    if (!m_dialog)
        m_dialog = std::make_unique<TransparencyDialog>(
            m_windowSystem, m_compositorNotice,
            [this](int windowNumber) -> OpacityTarget * { return openPoster(windowNumber); });
    return *m_dialog;
}

void PosterTable::editOpacity(PosterWindow &poster)
{
    transparencyDialog().showFor(poster.windowNumber());
}

} // namespace qv
