#include "app/mBase.h"

#include "dialog/frmSetBlendLevel.h"
#include "poster/frmPoster.h"
#include "resources/UiText.h"
#include "settings/SettingsLayout.h"
#include "settings/SettingsStore.h"
#include "winsvc/Prompts.h"
#include "winsvc/WindowServices.h"

#include <cstdio>
#include <cstdlib>

using namespace qv;

namespace
{
// A step of the quit that fails is passed over and the next one runs.
template <typename Step> void passOver(Step &&step)
{
    try {
        step();
    } catch (...) {
    }
}
} // namespace

mBase::mBase(WindowServices &services, SettingsStore &store, Prompts &prompts)
    : m_services(services), m_store(store), m_prompts(prompts), m_endProgram([](int status) {
          std::fflush(nullptr);
          std::_Exit(status);
      })
{
}

mBase::~mBase()
{
    for (auto &slot : Posters)
        delete slot.data();
    for (auto &poster : m_closedAtQuit)
        delete poster.data();
}

void mBase::Main()
{
    const QString stored = m_store.read(layout::settingSection(), layout::posterCountKey(),
                                        QString::number(layout::PosterCountDefault));
    // A count that does not convert counts as absent: one poster.
    const qint16 last = layout::lastPosterIndex(stored).value_or(layout::PosterCountDefault - 1);
    ++m_creating;
    for (qint16 i = 0; i <= last; ++i)
        createPoster();
    --m_creating;
    finishPendingQuit();
}

void mBase::finishPendingQuit()
{
    if (m_creating == 0 && m_quitPending) {
        m_quitPending = false;
        SaveAndQuit(m_pendingQuitBy);
    }
}

void mBase::createPoster()
{
    if (WindowCount >= TableSize)
        return;
    ++m_creating;
    auto *poster = new frmPoster(*this);
    Posters[WindowCount] = poster;
    poster->Show();
    ++WindowCount;
    ++ShownCount;
    --m_creating;
    finishPendingQuit();
}

void mBase::NewPoster()
{
    // A poster whose set-up is still running holds the next window number.
    if (m_creating > 0)
        return;
    if (WindowCount >= NewPosterLimit) {
        m_prompts.critical(nullptr, text::posterLimit(), text::posterLimitTitle());
        return;
    }
    createPoster();
}

void mBase::raiseAll()
{
    for (qint16 w = 0; w < WindowCount; ++w) {
        if (frmPoster *poster = openPoster(w))
            m_services.bringToFront(poster);
    }
}

bool mBase::isClosed(qint16 w) const
{
    const QString entry = QString::number(w);
    const auto entries = QStringView(ClosedList).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const auto &e : entries) {
        if (e == entry)
            return true;
    }
    return false;
}

frmPoster *mBase::openPoster(qint16 w) const
{
    if (w < 0 || w >= WindowCount || isClosed(w))
        return nullptr;
    return Posters[w].data();
}

void mBase::ClosePoster(qint16 w)
{
    if (ShownCount == 1) {
        SaveAndQuit();
        return;
    }
    for (qint16 i = w + 1; i < WindowCount; ++i) {
        if (frmPoster *poster = openPoster(i))
            --poster->MyPosterNunber;
    }
    --ShownCount;
    ClosedList += QString::number(w) + QLatin1Char(',');
    if (frmPoster *poster = Posters[w].data())
        poster->closeByProgram();
}

void mBase::SaveAndQuit(QuitBy by)
{
    if (m_quit)
        return;
    // A quit asked for while posters are still being set up (from a modal
    // message box's loop) waits until they are all in the table, so that
    // none of them is left out of the store.
    if (m_creating > 0) {
        if (!m_quitPending || by == QuitBy::System)
            m_pendingQuitBy = by;
        m_quitPending = true;
        return;
    }
    m_quit = true;
    if (!writeStore(true)) {
        m_saveFailed = true;
        m_tellingUser = by == QuitBy::User;
        reportStoreFailure(m_prompts, m_store.errorString(), m_tellingUser);
        m_tellingUser = false;
    }
    endProgram();
}

void mBase::endProgram()
{
    if (m_endProgram)
        m_endProgram(m_saveFailed ? 1 : 0);
}

void mBase::saveWithoutWindows()
{
    if (m_quit)
        return;
    m_quit = true;
    if (!writeStore(false)) {
        m_saveFailed = true;
        reportStoreFailure(m_prompts, m_store.errorString(), false);
    }
}

void mBase::closeRequestedBySystem(int reason)
{
    // Once the quit has run, only its failure message can still be open:
    // the system does not wait for the user's click.
    if (m_quit) {
        if (m_tellingUser)
            endProgram();
        return;
    }
    for (qint16 w = 0; w < WindowCount; ++w) {
        if (frmPoster *poster = openPoster(w)) {
            int cancel = 0;
            poster->Form_QueryUnload(cancel, reason);
            return;
        }
    }
    SaveAndQuit(QuitBy::System);
}

bool mBase::writeStore(bool closeWindows)
{
    // Everything is written to the store in memory and reaches the disk with
    // the one flush at the end, as one atomic replacement of the file.
    passOver([&] { m_store.deleteSection(layout::settingSection()); });
    // Where every open window stands, asked of the window system in one go.
    QList<const QWidget *> open;
    for (qint16 i = 0; i < WindowCount; ++i) {
        if (!isClosed(i) && Posters[i])
            open.append(Posters[i].data());
    }
    QList<QPointF> positions;
    passOver([&] { positions = m_services.windowPositions(open); });
    qsizetype visited = 0; // open windows so far, in the order of `open`
    qint16 n = 0;
    const QString section = layout::settingSection();
    for (qint16 i = 0; i < WindowCount; ++i) {
        if (isClosed(i))
            continue;
        frmPoster *poster = Posters[i].data();
        if (poster) {
            using layout::PosterKey;
            const qint16 p = poster->MyPosterNunber;
            auto save = [&](PosterKey key, const QString &text) {
                passOver([&] { m_store.save(section, layout::posterKey(key, p), text); });
            };
            save(PosterKey::LastPicture, poster->PictureFileName);
            save(PosterKey::BlendFunction, QString::number(poster->Alpha()));
            const qsizetype k = visited++;
            const QPointF at = k < positions.size() ? positions[k] : QPointF(poster->geometry().topLeft());
            save(PosterKey::Top, layout::singleToText(poster->topAt(at)));
            save(PosterKey::Left, layout::singleToText(poster->leftAt(at)));
            save(PosterKey::ZPosition, QString::number(poster->Zpos));
            // The window's close request; the native windows go with the
            // program, which ends right after this (unmapping hundreds of
            // windows one by one would only keep the window manager busy).
            if (closeWindows)
                passOver([&] {
                    int cancel = 0;
                    poster->Form_QueryUnload(cancel, 1);
                    m_closedAtQuit.push_back(poster);
                });
        }
        if (closeWindows)
            Posters[i] = nullptr;
        ++n;
    }
    passOver([&] { m_store.save(section, layout::posterCountKey(), QString::number(n)); });
    bool saved = false;
    passOver([&] { saved = m_store.flush(); });
    return saved;
}

frmSetBlendLevel &mBase::BlendDialog()
{
    if (!m_blendDialog)
        m_blendDialog = std::make_unique<frmSetBlendLevel>(*this);
    return *m_blendDialog;
}
