#include "app/mBase.h"

#include "dialog/frmSetBlendLevel.h"
#include "poster/frmPoster.h"
#include "resources/UiText.h"
#include "settings/SettingsLayout.h"
#include "settings/SettingsStore.h"
#include "winsvc/Prompts.h"

#include <cstdio>
#include <cstdlib>

using namespace qv;

namespace {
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
    : m_services(services), m_store(store), m_prompts(prompts), m_endProgram([] {
          std::fflush(nullptr);
          std::_Exit(0);
      })
{
}

mBase::~mBase()
{
    for (auto &slot : Posters)
        delete slot.data();
}

void mBase::Main()
{
    const QString stored = m_store.read(layout::settingSection(), layout::posterCountKey(),
                                        QString::number(layout::PosterCountDefault));
    // A count that does not convert counts as absent: one poster.
    const qint16 last = layout::lastPosterIndex(stored).value_or(layout::PosterCountDefault - 1);
    for (qint16 i = 0; i <= last; ++i)
        createPoster();
}

void mBase::createPoster()
{
    if (WindowCount >= TableSize)
        return;
    m_creating = true;
    auto *poster = new frmPoster(*this);
    Posters[WindowCount] = poster;
    poster->Show();
    ++WindowCount;
    ++ShownCount;
    m_creating = false;
}

void mBase::NewPoster()
{
    // A poster whose set-up is still running holds the next window number.
    if (m_creating)
        return;
    if (WindowCount >= NewPosterLimit) {
        m_prompts.critical(nullptr, text::posterLimit(), text::posterLimitTitle());
        return;
    }
    createPoster();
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

void mBase::SaveAndQuit()
{
    if (m_quit)
        return;
    m_quit = true;
    passOver([&] { m_store.deleteSection(layout::settingSection()); });
    qint16 n = 0;
    for (qint16 i = 0; i < WindowCount; ++i) {
        if (isClosed(i))
            continue;
        frmPoster *poster = Posters[i].data();
        if (poster) {
            const qint16 p = poster->MyPosterNunber;
            const QString section = layout::settingSection();
            using layout::PosterKey;
            passOver([&] { m_store.save(section, layout::posterKey(PosterKey::LastPicture, p), poster->PictureFileName); });
            passOver([&] {
                m_store.save(section, layout::posterKey(PosterKey::BlendFunction, p), QString::number(poster->Alpha()));
            });
            passOver([&] {
                m_store.save(section, layout::posterKey(PosterKey::Top, p), layout::singleToText(poster->Top()));
            });
            passOver([&] {
                m_store.save(section, layout::posterKey(PosterKey::Left, p), layout::singleToText(poster->Left()));
            });
            passOver([&] { m_store.save(section, layout::posterKey(PosterKey::ZPosition, p), QString::number(poster->Zpos)); });
            passOver([&] { poster->closeByProgram(); });
        }
        Posters[i] = nullptr;
        ++n;
    }
    passOver([&] { m_store.save(layout::settingSection(), layout::posterCountKey(), QString::number(n)); });
    passOver([&] { m_store.flush(); });
    if (m_endProgram)
        m_endProgram();
}

frmSetBlendLevel &mBase::BlendDialog()
{
    if (!m_blendDialog)
        m_blendDialog = std::make_unique<frmSetBlendLevel>(*this);
    return *m_blendDialog;
}
