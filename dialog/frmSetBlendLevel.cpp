#include "dialog/frmSetBlendLevel.h"

#include "app/mBase.h"
#include "dialog/BlendLevel.h"
#include "dialog/BlendPicture.h"
#include "poster/PictureLoader.h"
#include "poster/frmPoster.h"
#include "resources/UiText.h"
#include "winsvc/Twips.h"
#include "winsvc/WindowServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

using namespace qv;

namespace
{
// A control's place in twips: left, top, width, height.
struct TwipsRect {
    double left, top, width, height;
};

QRect toPixels(const TwipsRect &r, const TwipsPerPixel &tpp)
{
    return {twipsToPixels(r.left, tpp.x), twipsToPixels(r.top, tpp.y), twipsToPixels(r.width, tpp.x),
            twipsToPixels(r.height, tpp.y)};
}

// A control's box grown to the width its caption needs, moved left only as
// far as it must to end at rightLimit.
QRect fitCaption(QRect box, int needed, int rightLimit)
{
    if (needed > box.width())
        box.setWidth(needed);
    if (box.right() >= rightLimit)
        box.moveRight(rightLimit - 1);
    return box;
}

QString percentText(int value)
{
    return QString::number(value) + QLatin1Char('%');
}
} // namespace

frmSetBlendLevel::frmSetBlendLevel(mBase &base)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_base(base), m_sampleDesktop(loadArtwork(QStringLiteral(":/veilpane/sample_desktop.png"), "PNG")
                                        .convertToFormat(QImage::Format_RGB32))
{
    setObjectName(QStringLiteral("frmSetBlendLevel"));
    setWindowTitle(text::blendDialogTitle());
    setWindowIcon(QIcon(QPixmap::fromImage(loadArtwork(QStringLiteral(":/veilpane/icon.png"), "PNG"))));
    setModal(false);

    const TwipsPerPixel tpp = screenTwipsPerPixel();
    setFixedSize(twipsToPixels(6525, tpp.x), twipsToPixels(2070, tpp.y));

    Picture2 = new BlendPicture(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(toPixels({45, 45, 2010, 1995}, tpp));
    Picture2->setPicture(m_sampleDesktop);

    Picture1 = new BlendPicture(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(toPixels({30, 2235, 2010, 2025}, tpp));
    Picture1->setPicture(loadArtwork(QStringLiteral(":/veilpane/sample_window.png"), "PNG")
                             .convertToFormat(QImage::Format_RGB32));

    Label1 = new QLabel(text::blendLabel(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(toPixels({2340, 90, 3390, 255}, tpp));
    Label1->setAutoFillBackground(false); // the form shows through

    lblBlend = new QLabel(percentText(100), this);
    lblBlend->setObjectName(QStringLiteral("lblBlend"));
    lblBlend->setGeometry(toPixels({3900, 105, 990, 255}, tpp));

    SliderBlend = new QSlider(Qt::Horizontal, this);
    SliderBlend->setObjectName(QStringLiteral("SliderBlend"));
    SliderBlend->setGeometry(toPixels({2220, 360, 4215, 630}, tpp));
    SliderBlend->setRange(0, 100);
    SliderBlend->setSingleStep(1);
    SliderBlend->setPageStep(5);
    SliderBlend->setTickPosition(QSlider::TicksBelow);
    SliderBlend->setTickInterval(10);
    SliderBlend->setValue(100);
    SliderBlend->setFocusPolicy(Qt::StrongFocus);
    Label1->setBuddy(SliderBlend);

    ChkRealTimeBlend = new QCheckBox(text::realTimeBlend(), this);
    ChkRealTimeBlend->setObjectName(QStringLiteral("ChkRealTimeBlend"));
    ChkRealTimeBlend->setGeometry(toPixels({2355, 1050, 4020, 330}, tpp));

    cmdCancel = new QPushButton(text::cancelButton(), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(toPixels({3570, 1590, 1320, 360}, tpp));

    cmdOK = new QPushButton(text::okButton(), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(toPixels({5070, 1590, 1320, 360}, tpp));

    // Neither button answers Enter unless it has the focus.
    for (QPushButton *button : {cmdCancel, cmdOK}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // The designed boxes were measured in another font: with the Japanese
    // font this program ships, the check box's caption alone needs 284 pixels
    // where 268 were drawn, and grown in place it would end 6 pixels past
    // the client area. Every caption gets the width it needs, kept inside
    // the client area by the margin the preview keeps on the left.
    const int rightLimit = width() - Picture2->x();
    for (QWidget *captioned :
         std::initializer_list<QWidget *>{Label1, lblBlend, ChkRealTimeBlend, cmdCancel, cmdOK})
        captioned->setGeometry(fitCaption(captioned->geometry(), captioned->sizeHint().width(), rightLimit));

    setTabOrder(SliderBlend, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, ChkRealTimeBlend);

    // Only the user's moves: a value the program sets does not come here.
    connect(SliderBlend, &QAbstractSlider::actionTriggered, this, [this](int) { SliderBlend_Scroll(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmSetBlendLevel::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetBlendLevel::cmdCancel_Click);
}

frmSetBlendLevel::~frmSetBlendLevel() = default;

frmPoster *frmSetBlendLevel::targetPoster() const
{
    return m_base.openPoster(m_loadedTarget);
}

void frmSetBlendLevel::Show()
{
    if (m_loaded && Target == m_loadedTarget) {
        bringToFront();
        return;
    }
    const bool wasOpen = m_loaded;
    if (wasOpen)
        restoreOldAlpha();
    Form_Load();
    // A fresh window comes up in front by itself.
    if (wasOpen)
        bringToFront();
    else
        activateWindow();
}

void frmSetBlendLevel::bringToFront()
{
    // The window manager may have given the dialog a minimise button: an
    // open dialog the user asks for again is shown, not left an icon.
    m_base.services().bringToFront(this);
    activateWindow();
}

void frmSetBlendLevel::Form_Load()
{
    m_loadedTarget = Target;
    m_loaded = true;
    const frmPoster *poster = targetPoster();
    const quint8 alpha = poster ? poster->Alpha() : quint8(255);
    PreviewAlpha = alpha;
    OldAlpha = alpha;
    // setValue moves the slider without the user's scroll handler.
    SliderBlend->setValue(percentFromAlpha(OldAlpha));
    lblBlend->setText(percentText(SliderBlend->value()));
    ChkRealTimeBlend->setChecked(false);
    if (!isVisible()) {
        forgetPosition();
        show();
    }
    SliderBlend->setFocus(Qt::OtherFocusReason);
    DrawPreview(PreviewAlpha);
}

void frmSetBlendLevel::SliderBlend_Scroll()
{
    // The action has moved the slider position; the value follows after us.
    const int value = SliderBlend->sliderPosition();
    const quint8 alpha = alphaFromPercent(value);
    if (ChkRealTimeBlend->isChecked()) {
        if (frmPoster *poster = targetPoster())
            poster->setAlpha(alpha);
    }
    lblBlend->setText(percentText(value));
    DrawPreview(alpha);
}

void frmSetBlendLevel::cmdOK_Click()
{
    if (frmPoster *poster = targetPoster()) {
        // Only the mark: the poster's translucency itself is not switched.
        poster->menu().setMarked(QStringLiteral("mnuUseBlend"), true);
        poster->setAlpha(alphaFromPercent(SliderBlend->value()));
    }
    closeByCode();
}

void frmSetBlendLevel::cmdCancel_Click()
{
    restoreOldAlpha();
    closeByCode();
}

void frmSetBlendLevel::reject()
{
    cmdCancel_Click();
}

void frmSetBlendLevel::restoreOldAlpha()
{
    if (frmPoster *poster = targetPoster())
        poster->setAlpha(OldAlpha);
}

void frmSetBlendLevel::DrawPreview(quint8 alpha)
{
    Picture2->setPicture(
        blendPreview(m_sampleDesktop, Picture1->picture(), Picture1->contentsRect().size(), alpha));
}

void frmSetBlendLevel::closeByCode()
{
    m_closingByCode = true;
    close();
    m_closingByCode = false;
}

void frmSetBlendLevel::forgetPosition()
{
    // A window once shown keeps its place; a new native window is placed by
    // the window system like the first one.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    setAttribute(Qt::WA_Moved, false);
}

void frmSetBlendLevel::showEvent(QShowEvent *event)
{
    // QDialog would centre itself on the screen; the window system places it.
    QWidget::showEvent(event);
}

void frmSetBlendLevel::closeEvent(QCloseEvent *event)
{
    // The close box and Alt+F4 cancel; the dialog's own closing has done its work.
    if (m_loaded && !m_closingByCode)
        restoreOldAlpha();
    m_loaded = false;
    event->accept();
}

void frmSetBlendLevel::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // No default button: Enter presses only the button with the focus.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}
