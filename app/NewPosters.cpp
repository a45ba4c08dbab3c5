// New posters whose pictures are not open as files: a paste, a region
// capture, and the posters closed in this run when they are brought back.
#include "app/PosterTable.h"

#include "core/Log.h"
#include "picture/ClipboardPicture.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"
#include "settings/IniSettingsStore.h"
#include "settings/RecentFiles.h"
#include "settings/SettingsStore.h"
#include "ui/Prompts.h"
#include "ui/RegionCapture.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

namespace qv
{

namespace
{
// A poster's place in twips for a top left corner in logical pixels.
PosterState placedAt(QPoint topLeft)
{
    // The two axes have their own factors. At 15 twips per pixel, x = 100 becomes 1500. The other
    // fields of the state keep their defaults.
    const TwipsPerPixel tpp = screenTwipsPerPixel();
    PosterState state;
    state.record.left = static_cast<float>(topLeft.x() * tpp.x);
    state.record.top = static_cast<float>(topLeft.y() * tpp.y);
    return state;
}
} // namespace

void PosterTable::setPictureFolder(const QString &folder, const QString &storePath)
{
    // The assignment below destroys the old folder object, so its writes are finished first.
    if (m_pictureFolder)
        m_pictureFolder->finishWrites();
    m_pictureFolder = std::make_unique<PictureFolder>(folder, storePath);
}

PictureFolder &PosterTable::pictureFolder()
{
    // Made on first use when setPictureFolder() has not been called. finishPictureWrites() and
    // removeUnnamedPictures() test the pointer instead, so that they do not create a folder object
    // just to find nothing to do.
    if (!m_pictureFolder)
        m_pictureFolder = std::make_unique<PictureFolder>(
            PictureFolder::defaultPath(), IniSettingsStore::defaultPath(store::application()));
    return *m_pictureFolder;
}

bool PosterTable::takesNewPosters() const
{
    // A yes holds only for the moment: callers ask again after steps that can let other code run,
    // such as grabbing the screens or opening a file.
    return !m_quit && !m_quitPending && m_creating == 0;
}

bool PosterTable::hasRoomForPoster()
{
    // The message is shown here, so a caller that gets false just returns.
    if (m_createdCount < NewPosterLimit)
        return true;
    m_prompts.critical(nullptr, text::posterLimit(), text::posterLimitTitle());
    return false;
}

void PosterTable::paste()
{
    if (!takesNewPosters())
        return;
    const ClipboardPicture found =
        readClipboardPicture(QGuiApplication::clipboard()->mimeData(), newPictureLimits());
    // Read once, so that all the files of one paste are placed at the same point even if the
    // pointer moves meanwhile.
    const QPoint pointer = QCursor::pos();
    switch (found.kind) {
    case ClipboardPicture::Kind::Files:
        // Copied files are opened from their paths, each at the pointer.
        for (const QString &path : found.files) {
            // Asked again for each file, because a quit may have begun or the limit been reached
            // since the last one. The posters already opened stay.
            if (!takesNewPosters() || !hasRoomForPoster())
                return;
            const PosterState state = placedAt(pointer);
            if (PosterWindow *poster = createPoster(&state))
                poster->openChosenPicture(path);
        }
        return;
    case ClipboardPicture::Kind::Picture:
        showNewPicture(found.picture.image, found.png, pointer, ownpictures::Origin::Paste);
        return;
    case ClipboardPicture::Kind::Refused:
        qCWarning(lcProgram, "the clipboard's picture (%s) did not open%s", qUtf8Printable(found.format),
                  qUtf8Printable(found.picture.detail(QString()).prepend(QStringLiteral(": "))));
        m_prompts.critical(nullptr, found.picture.message(), text::appTitle());
        return;
    // The only kind that leaves the switch, to reach the message below it.
    case ClipboardPicture::Kind::Nothing:
        break;
    }
    qCWarning(lcProgram, "nothing was pasted: the clipboard holds no picture");
    m_prompts.critical(nullptr, text::nothingToPaste(), text::appTitle());
}

void PosterTable::capture()
{
    // A set m_capture means a region is being chosen, and only one choice runs at a time.
    if (!takesNewPosters() || m_capture)
        return;
    // The answer may come after this function has returned, so the same test is made again inside:
    // of two requests made before the first answer, the second then finds m_capture set and stops.
    m_windowSystem.grabScreens([this](const ScreenPictures &screens) {
        if (!takesNewPosters() || m_capture)
            return;
        if (!screens.ok()) {
            qCWarning(lcProgram, "no capture: %s", qUtf8Printable(screens.error));
            m_prompts.critical(nullptr, text::captureFailed(screens.error), text::appTitle());
            return;
        }
        m_capture = std::make_unique<RegionCapture>(screens);
        QObject::connect(m_capture.get(), &RegionCapture::chosen,
                         [this](const QImage &picture, const QRect &logical) {
                             // Done first, so that m_capture is free again before the poster is
                             // made. The capture object itself lives until the event loop deletes
                             // it, after this handler has returned.
                             endCapture();
                             if (takesNewPosters())
                                 showNewPicture(picture, {}, logical.topLeft(), ownpictures::Origin::Capture);
                         });
        QObject::connect(m_capture.get(), &RegionCapture::cancelled, [this] { endCapture(); });
        m_capture->start();
    });
}

void PosterTable::endCapture()
{
    // Deleted later: the capture's window handlers are still running.
    if (m_capture)
        m_capture.release()->deleteLater();
}

void PosterTable::showNewPicture(const QImage &picture, const QByteArray &png, QPoint topLeft,
                                 ownpictures::Origin origin)
{
    if (!hasRoomForPoster())
        return;
    // The same memory and size limits as for a picture opened from a file.
    const PictureLimits limits = newPictureLimits();
    // Sides are compared in logical pixels, memory in real bytes: an image of 200 by 100 pixels
    // with a device pixel ratio of 2 counts as 100 by 50, but its sizeInBytes() covers all 20000
    // pixels.
    const QSize size = picture.deviceIndependentSize().toSize();
    const MemoryRoom room = limits.roomFor(size, picture.sizeInBytes(), picture);
    if (size.width() > limits.maxSide || size.height() > limits.maxSide || !room.fits()) {
        LoadedPicture refused;
        refused.limits = limits;
        refused.size = size;
        refused.room = room;
        // When both the sides and the memory are over their limits, the memory is the reason
        // given.
        refused.refusal = room.fits() ? PictureRefusal::BeyondWindow : PictureRefusal::TooLarge;
        qCWarning(lcProgram, "%s", qUtf8Printable(refused.detail(QStringLiteral("the new picture"))));
        m_prompts.critical(nullptr, refused.message(), text::appTitle());
        return;
    }
    const PosterState state = placedAt(topLeft);
    PosterWindow *poster = createPoster(&state, picture);
    if (!poster)
        return;
    // The poster shows the picture at once; the file is written afterwards.
    const int windowNumber = poster->windowNumber();
    // The callback holds the window number and not the pointer, because the poster may be closed
    // before the write ends. Its copy of the picture shares the pixels, so it costs little.
    pictureFolder().write(picture, png, origin, poster,
                          [this, windowNumber, picture](const PictureFolder::Written &written) {
                              pictureWritten(windowNumber, picture, written);
                          });
}

void PosterTable::pictureWritten(int windowNumber, const QImage &picture,
                                 const PictureFolder::Written &written)
{
    // Null when the poster has been closed in the meantime; the result of the write then needs no
    // action.
    PosterWindow *poster = openPoster(windowNumber);
    if (!poster)
        return;
    if (written.ok()) {
        poster->keepPictureFile(picture, written.path);
        return;
    }
    qCWarning(lcProgram, "a pasted or captured picture was not kept: %s", qUtf8Printable(written.error));
    // A poster still showing this picture has no file for it and would come
    // back empty after a restart, so it is closed.
    if (!poster->shows(picture))
        return;
    closePoster(windowNumber, false);
    // No message box is opened once the program is quitting.
    if (!m_quit)
        m_prompts.critical(nullptr, text::pictureNotKept(written.error), text::appTitle());
}

void PosterTable::finishPictureWrites()
{
    if (m_pictureFolder)
        m_pictureFolder->finishWrites();
}

void PosterTable::removeUnnamedPictures()
{
    if (!m_pictureFolder)
        return;
    // The list must name every picture that can still be asked for: those of closed posters, which
    // reopenClosed() may bring back, of open posters, and of the recent files. One left out here
    // counts as unnamed although something still refers to it.
    QStringList named = m_closed.pictures();
    for (const PosterWindow *poster : m_posters) {
        // The table can hold null entries, which are skipped.
        if (poster)
            named.append(poster->pictureFile());
    }
    const RecentFiles recent(m_store);
    // Places count from 1, and the last one is included.
    for (int place = 1; place <= RecentFiles::Places; ++place)
        named.append(recent.at(place));
    m_pictureFolder->removeUnnamed(named);
}

void PosterTable::reopenClosed()
{
    // The order matters: hasRoomForPoster() shows a message, so it comes last and stays silent
    // when there is nothing to reopen. It also comes before pop(), so a full table does not cost
    // the user the closed poster.
    if (!takesNewPosters() || m_closed.isEmpty() || !hasRoomForPoster())
        return;
    const std::optional<PosterState> state = m_closed.pop();
    // The list was found not empty above, so pop() has returned a poster and the optional holds a
    // value.
    createPoster(&*state);
}

} // namespace qv
