// A poster's picture: loading it, sizing the window to it, and the open command.
#include "poster/frmPoster.h"

#include "app/mBase.h"
#include "poster/PictureLoader.h"
#include "poster/PosterRules.h"
#include "resources/UiText.h"
#include "winsvc/Prompts.h"
#include "winsvc/WindowServices.h"

#include <cstdio>

using namespace qv;

qint32 frmPoster::OpenPicture()
{
    showPictureFile();
    return 0;
}

bool frmPoster::showPictureFile()
{
    // A refused picture leaves the picture, the size and the place the
    // window had.
    const LoadedPicture loaded = loadPicture(PictureFileName, m_base.pictureLimits());
    if (!loaded.opened()) {
        if (const QString detail = loaded.detail(PictureFileName); !detail.isEmpty()) {
            std::fprintf(stderr, "quillmere-veilpane: %s\n", qUtf8Printable(detail));
            std::fflush(stderr);
        }
        m_prompts.critical(this, loaded.message(), text::appTitle());
        return false;
    }
    m_picture1->setPicture(loaded.image);
    // The window is 10 twips wider and taller than the picture.
    setWidth(static_cast<float>(m_picture1->width() * m_tpp.x) + 10.0f);
    setHeight(static_cast<float>(m_picture1->height() * m_tpp.y) + 10.0f);
    setFullWindowShape();
    m_picture1->update();
    update();
    return true;
}

void frmPoster::mnuOpen_Click()
{
    OpenFileRequest request;
    request.title = text::openDialogTitle();
    // The upper-case patterns let the dialog show files named as on systems
    // that ignore case.
    request.filters = {
        {text::jpegFilter(),
         {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPG"),
          QStringLiteral("*.JPEG")}},
        {text::bitmapFilter(), {QStringLiteral("*.bmp"), QStringLiteral("*.BMP")}},
    };
    request.selectedFilter = 0;
    const auto chosen = m_prompts.openFile(this, request);
    if (!chosen)
        return;
    PictureFileName = *chosen;
    if (!fileLength(PictureFileName)) {
        m_prompts.critical(this, text::chosenFileMissing(), text::appTitle());
        return;
    }
    // Only a picture that opened is recorded in the recent list.
    if (showPictureFile())
        SetRecentFile(PictureFileName);
}
