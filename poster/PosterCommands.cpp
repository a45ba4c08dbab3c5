// The context menu's commands: pictures, the recent list, translucency,
// placement, the about items, closing and quitting.
#include "poster/PosterWindow.h"

#include "Version.h"
#include "core/Log.h"
#include "core/Twips.h"
#include "core/Zoom.h"
#include "picture/PictureCache.h"
#include "picture/PictureExport.h"
#include "picture/PictureLoader.h"
#include "platform/WindowSystem.h"
#include "poster/PictureView.h"
#include "resources/UiText.h"
#include "settings/RecentFiles.h"
#include "settings/SettingsStore.h"
#include "ui/CompositorNotice.h"
#include "ui/OpenPictureRequest.h"
#include "ui/Prompts.h"
#include "ui/SavePictureRequest.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace qv
{

namespace
{
// The most pixels a copy or save of a zoomed picture may have (256 MB):
// a large photo at 800 % would need gigabytes.
constexpr qint64 LargestCopiedPixels = qint64(8192) * 8192;
} // namespace

void PosterWindow::runPictureCommand(PictureCommand command)
{
    switch (command) {
    case PictureCommand::Paste:
        m_owner.paste();
        break;
    case PictureCommand::Copy:
        copyPicture();
        break;
    case PictureCommand::SaveAs:
        savePictureAs();
        break;
    case PictureCommand::ReopenClosed:
        m_owner.reopenClosed();
        break;
    }
}

void PosterWindow::runCommand(MenuItem item, int place)
{
    switch (item) {
    case MenuItem::Open:
        choosePicture();
        break;
    case MenuItem::NewPoster:
        m_owner.newPoster();
        break;
    case MenuItem::Recent:
        openRecent(place);
        break;
    case MenuItem::ClearRecent:
        clearRecent();
        break;
    case MenuItem::Translucency:
        toggleTranslucency();
        if (m_translucent)
            m_services.compositorNotice.opacityChanged(this, m_opacity);
        break;
    case MenuItem::OnTop:
        setPlacement(Placement::OnTop);
        break;
    case MenuItem::OnDesktop:
        setPlacement(Placement::OnDesktop);
        break;
    case MenuItem::Free:
        setPlacement(Placement::Free);
        break;
    case MenuItem::TransparencyDialog:
        m_owner.editOpacity(*this);
        break;
    case MenuItem::Website:
        m_services.windowSystem.openUrl(QUrl(QString::fromUtf8(version::WebUrl)));
        break;
    case MenuItem::Mail:
        m_services.windowSystem.openUrl(
            QUrl(QStringLiteral("mailto:") + QString::fromUtf8(version::MailAddress)));
        break;
    case MenuItem::ClosePoster:
        m_owner.closePoster(*this);
        break;
    case MenuItem::Exit:
        m_owner.quit();
        break;
    // The about texts and the submenus have no command.
    case MenuItem::RecentFiles:
    case MenuItem::Placement:
    case MenuItem::About:
    case MenuItem::Version:
    case MenuItem::PosterNumber:
    case MenuItem::PosterCount:
    case MenuItem::Copyright:
    case MenuItem::Separator:
        break;
    }
}

// --- Pictures ----------------------------------------------------------------

bool PosterWindow::openPicture(const QString &path)
{
    m_pictureFile = path;
    return showPictureFile();
}

float PosterWindow::frameTwips(int picturePixels, double twipsPerPixel)
{
    return static_cast<float>(picturePixels * twipsPerPixel) + 10.0f;
}

namespace
{
// Reports the decoding's progress to the upload, if there is one.
DecodeProgress progressTo(PictureUpload *upload)
{
    if (!upload)
        return {};
    return {[upload](const QImage &picture) { upload->started(picture); },
            [upload](int rows) { upload->rowsDecoded(rows); },
            [upload](bool whole) { upload->finished(whole); }};
}
} // namespace

QSize PosterWindow::windowSizeFor(QSize shown) const
{
    if (!m_showsFile)
        return shown;
    return {twipsToPixels(frameTwips(shown.width(), m_tpp.x), m_tpp.x),
            twipsToPixels(frameTwips(shown.height(), m_tpp.y), m_tpp.y)};
}

bool PosterWindow::showPictureFile()
{
    const auto windowSizeFor = [tpp = m_tpp, view = m_view](QSize picture) {
        const QSize shown = view.turn.orientedSize(zoomedSize(picture, view.zoom));
        return QSize(twipsToPixels(frameTwips(shown.width(), tpp.x), tpp.x),
                     twipsToPixels(frameTwips(shown.height(), tpp.y), tpp.y));
    };
    // When the picture is shown as stored, the window system can receive it
    // while it is decoded, for a window of the size the picture gives it.
    std::unique_ptr<PictureUpload> upload =
        m_view.isAsStored()
            ? m_services.windowSystem.startPictureUpload(this, palette().color(QPalette::Base), windowSizeFor)
            : nullptr;
    // A refused picture leaves the window's picture, size and position
    // unchanged.
    const LoadedPicture loaded = m_services.pictures.load(
        m_pictureFile, m_owner.pictureLimits(*this, windowSizeFor), progressTo(upload.get()));
    upload.reset();
    if (!loaded.opened()) {
        if (const QString detail = loaded.detail(m_pictureFile); !detail.isEmpty()) {
            qCWarning(lcProgram, "%s", qUtf8Printable(detail));
        }
        m_services.prompts.critical(this, loaded.message(), text::appTitle());
        return false;
    }
    showLoadedPicture(loaded.image);
    m_services.pictures.releaseUnused();
    return true;
}

void PosterWindow::showLoadedPicture(const QImage &picture)
{
    m_pictureView->setPicture(picture);
    m_showsFile = true;
    m_viewChanged = false;
    setWidthTwips(frameTwips(m_pictureView->width(), m_tpp.x));
    setHeightTwips(frameTwips(m_pictureView->height(), m_tpp.y));
    setFullWindowShape();
    // The view repaints a new picture itself; the window system needs it
    // sent again.
    showPictureInWindow();
}

bool PosterWindow::shows(const QImage &picture) const
{
    return m_pictureView->picture().cacheKey() == picture.cacheKey();
}

bool PosterWindow::keepPictureFile(const QImage &picture, const QString &path)
{
    if (!shows(picture))
        return false;
    m_pictureFile = path;
    return true;
}

void PosterWindow::choosePicture()
{
    // The dialog starts in the folder of the picture last opened.
    const auto chosen =
        m_services.prompts.openFile(this, openPictureRequest(RecentFiles(m_services.store).latest()));
    if (chosen)
        openChosenPicture(*chosen);
}

bool PosterWindow::openChosenPicture(const QString &path)
{
    // The name is the poster's from now on, even if the file turns out to
    // be missing, and the next quit saves it.
    m_pictureFile = path;
    if (!fileLength(m_pictureFile)) {
        m_services.prompts.critical(this, text::chosenFileMissing(), text::appTitle());
        return false;
    }
    // Only a picture that opened is recorded in the recent list.
    if (!showPictureFile())
        return false;
    addRecentFile(m_pictureFile);
    return true;
}

// --- The recent list -----------------------------------------------------------

void PosterWindow::refillRecentItems()
{
    // A menu not created yet is filled when it is created.
    if (!m_menu)
        return;
    const RecentFiles recent(m_services.store);
    for (int place = 1; place <= RecentFiles::Places; ++place) {
        const QString path = recent.at(place);
        QAction *item = m_menu->action(MenuItem::Recent, place);
        item->setData(path);
        item->setVisible(!path.isEmpty());
        if (!path.isEmpty())
            item->setText(QLatin1Char('&') + QString::number(place) + QLatin1Char(' ') + path);
    }
}

void PosterWindow::addRecentFile(const QString &path)
{
    if (!RecentFiles(m_services.store).add(path))
        reportStoreFailure(m_services.prompts, m_services.store.errorString(), true);
    refillRecentItems();
}

void PosterWindow::openRecent(int place)
{
    if (QAction *item = menu().action(MenuItem::Recent, place))
        openPicture(item->data().toString());
}

void PosterWindow::clearRecent()
{
    if (!RecentFiles(m_services.store).clear())
        reportStoreFailure(m_services.prompts, m_services.store.errorString(), true);
    refillRecentItems();
}

// --- Pictures out ------------------------------------------------------------

QImage PosterWindow::shownPicture() const
{
    const ZoomedPicture &zoomed = m_pictureView->zoomed();
    // Shown as stored, the picture is copied as it is, so a capture keeps
    // its device pixels.
    if (zoomed.isAsStored())
        return zoomed.picture();
    const QSize shown = zoomed.size();
    const qint64 pixels = qint64(shown.width()) * shown.height();
    const qint64 ownPixels = qint64(zoomed.picture().width()) * zoomed.picture().height();
    if (pixels <= std::max(ownPixels, LargestCopiedPixels))
        return zoomed.part(QRect(QPoint(0, 0), shown));
    // Zoomed in that far, the copy would only repeat each pixel as a
    // square, so the picture is copied at 100 %, turned.
    ZoomedPicture turned = zoomed;
    turned.setView(ActualSize, zoomed.turn());
    qCInfo(lcProgram, "the picture is copied at 100 %%: at %d %% it would have %lld pixels", zoomed.percent(),
           pixels);
    return turned.part(QRect(QPoint(0, 0), turned.size()));
}

void PosterWindow::copyPicture()
{
    auto *data = new QMimeData;
    data->setImageData(shownPicture());
    // Programs that accept files paste the file itself.
    if (!m_pictureFile.isEmpty() && fileLength(m_pictureFile))
        data->setUrls({QUrl::fromLocalFile(m_pictureFile)});
    QGuiApplication::clipboard()->setMimeData(data);
}

void PosterWindow::savePictureAs()
{
    const QList<ExportFormat> formats = exportFormats();
    const QString name = m_pictureFile.isEmpty()
                             ? QStringLiteral("poster.png")
                             : QFileInfo(m_pictureFile).completeBaseName() + QStringLiteral(".png");
    const std::optional<ChosenSaveFile> chosen =
        m_services.prompts.saveFile(this, savePictureRequest(formats, name));
    if (!chosen)
        return;
    const SaveTarget target = saveTarget(*chosen, formats);
    const QFileInfo there(target.path);
    if (there.exists() &&
        !m_services.prompts.question(this, text::replaceFile(there.fileName()), text::replaceFileTitle()))
        return;
    if (const QString error = exportPicture(shownPicture(), target.path, target.format); !error.isEmpty()) {
        qCWarning(lcProgram, "%s", qUtf8Printable(error));
        m_services.prompts.critical(this, text::pictureNotSaved(error), text::appTitle());
    }
}

} // namespace qv
