// A poster's picture: loading it, sizing the window to it, and the open command.
#include "poster/frmPoster.h"

#include "poster/PictureLoader.h"
#include "poster/PosterRules.h"
#include "resources/UiText.h"
#include "winsvc/Prompts.h"
#include "winsvc/WindowServices.h"

using namespace qv;

qint32 frmPoster::OpenPicture()
{
    // A failure leaves the picture and the size the window had.
    const QImage picture = fileLength(PictureFileName) ? loadPicture(PictureFileName) : QImage();
    if (picture.isNull()) {
        m_prompts.critical(this, text::openFailed(), text::appTitle());
        return 0;
    }
    m_picture1->setPicture(picture);
    // The window is 10 twips wider and taller than the picture.
    setWidth(static_cast<float>(m_picture1->width() * m_tpp.x) + 10.0f);
    setHeight(static_cast<float>(m_picture1->height() * m_tpp.y) + 10.0f);
    setFullWindowShape();
    m_picture1->update();
    update();
    return 0;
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
    OpenPicture();
    SetRecentFile(PictureFileName);
}
