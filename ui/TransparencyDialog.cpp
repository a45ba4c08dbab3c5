#include "ui/TransparencyDialog.h"

#include "core/Opacity.h"
#include "core/ScreenPlace.h"
#include "core/Twips.h"
#include "picture/PictureLoader.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "resources/UiText.h"
#include "ui/CompositorNotice.h"
#include "ui/OpacityTarget.h"
#include "ui/PreviewPicture.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcutEvent>
#include <QSlider>

#include <utility>

namespace qv
{
namespace
{
// A control's geometry in twips: left, top, width, height.
struct TwipsRect {
    double left, top, width, height;
};

QRect toPixels(const TwipsRect &r, const TwipsPerPixel &tpp)
{
    return {twipsToPixels(r.left, tpp.x), twipsToPixels(r.top, tpp.y), twipsToPixels(r.width, tpp.x),
            twipsToPixels(r.height, tpp.y)};
}

// Widens a control's box to the width its caption needs, moving it left
// only as far as needed to end before rightLimit.
QRect fitCaption(QRect box, int needed, int rightLimit)
{
    if (needed > box.width())
        box.setWidth(needed);
    if (box.right() >= rightLimit)
        box.moveRight(rightLimit - 1);
    return box;
}

// Creates a control with its object name at its geometry in twips; args
// are the constructor's arguments before the parent.
template <typename Control, typename... Args>
Control *makeControl(QWidget *parent, const char *objectName, const TwipsRect &place,
                     const TwipsPerPixel &tpp, Args &&...args)
{
    auto *control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(QLatin1String(objectName));
    control->setGeometry(toPixels(place, tpp));
    return control;
}

QString percentText(int value)
{
    return QString::number(value) + QLatin1Char('%');
}
} // namespace

TransparencyDialog::TransparencyDialog(WindowSystem &windowSystem, CompositorNotice &notice,
                                       FindTarget findTarget)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_windowSystem(windowSystem), m_notice(notice), m_findTarget(std::move(findTarget)),
      m_sampleDesktop(loadArtwork(QStringLiteral(":/veilpane/sample_desktop.png"), "PNG")
                          .convertToFormat(QImage::Format_RGB32))
{
    setObjectName(QStringLiteral("frmSetBlendLevel"));
    setWindowTitle(text::transparencyDialogTitle());
    setWindowIcon(QIcon(QPixmap::fromImage(loadArtwork(QStringLiteral(":/veilpane/icon.png"), "PNG"))));
    setModal(false);

    const TwipsPerPixel tpp = screenTwipsPerPixel();
    setFixedSize(twipsToPixels(6525, tpp.x), twipsToPixels(2070, tpp.y));
    makeControls(tpp);
    fitCaptions();

    setTabOrder(m_slider, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_liveCheck);

    // actionTriggered reports only the user's moves, not values the program
    // sets.
    connect(m_slider, &QAbstractSlider::actionTriggered, this, [this](int) { sliderMoved(); });
    m_slider->installEventFilter(this);
    m_liveCheck->installEventFilter(this);
    connect(m_okButton, &QPushButton::clicked, this, &TransparencyDialog::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &TransparencyDialog::cancel);
}

void TransparencyDialog::makeControls(const TwipsPerPixel &tpp)
{
    m_preview = makeControl<PreviewPicture>(this, "Picture2", {45, 45, 2010, 1995}, tpp);
    m_preview->setPicture(m_sampleDesktop);
    m_sample = makeControl<PreviewPicture>(this, "Picture1", {30, 2235, 2010, 2025}, tpp);
    m_sample->setPicture(loadArtwork(QStringLiteral(":/veilpane/sample_window.png"), "PNG")
                             .convertToFormat(QImage::Format_RGB32));

    m_label = makeControl<QLabel>(this, "Label1", {2340, 90, 3390, 255}, tpp, text::opacityLabel());
    m_label->setAutoFillBackground(false); // the form's background shows through
    m_percent = makeControl<QLabel>(this, "lblBlend", {3900, 105, 990, 255}, tpp, percentText(100));

    m_slider = makeControl<QSlider>(this, "SliderBlend", {2220, 360, 4215, 630}, tpp, Qt::Horizontal);
    m_slider->setRange(0, 100);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(5);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(10);
    m_slider->setValue(100);
    m_slider->setFocusPolicy(Qt::StrongFocus);
    m_label->setBuddy(m_slider);

    m_liveCheck = makeControl<QCheckBox>(this, "ChkRealTimeBlend", {2355, 1050, 4020, 330}, tpp,
                                         text::realTimeOpacity());
    m_cancelButton =
        makeControl<QPushButton>(this, "cmdCancel", {3570, 1590, 1320, 360}, tpp, text::cancelButton());
    m_okButton = makeControl<QPushButton>(this, "cmdOK", {5070, 1590, 1320, 360}, tpp, text::okButton());
    // Neither button answers Enter unless it has the focus.
    for (QPushButton *button : {m_cancelButton, m_okButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void TransparencyDialog::fitCaptions()
{
    // The designed boxes were measured in another font. With the Japanese
    // font this program ships, the check box's caption alone needs 284
    // pixels where 268 were designed, and widened in place it would end 6
    // pixels past the client area. So every caption gets the width it needs
    // and is kept inside the client area, with the same margin on the right
    // as the preview has on the left.
    const int rightLimit = width() - m_preview->x();
    for (QWidget *captioned :
         std::initializer_list<QWidget *>{m_label, m_percent, m_liveCheck, m_cancelButton, m_okButton})
        captioned->setGeometry(fitCaption(captioned->geometry(), captioned->sizeHint().width(), rightLimit));
}

TransparencyDialog::~TransparencyDialog() = default;

OpacityTarget *TransparencyDialog::target() const
{
    return m_findTarget ? m_findTarget(m_target) : nullptr;
}

void TransparencyDialog::showFor(int windowNumber)
{
    if (m_open && windowNumber == m_target) {
        bringToFront();
        return;
    }
    const bool wasOpen = m_open;
    if (wasOpen)
        restoreOldOpacity();
    start(windowNumber);
    // A newly shown window comes to the front by itself.
    if (wasOpen)
        bringToFront();
    else
        activateWindow();
}

void TransparencyDialog::bringToFront()
{
    // The window manager may have given the dialog a minimise button, so an
    // open dialog that the user asks for again is restored, not left
    // minimised.
    m_windowSystem.bringToFront(this);
    activateWindow();
}

void TransparencyDialog::start(int windowNumber)
{
    m_target = windowNumber;
    m_open = true;
    const OpacityTarget *poster = target();
    m_oldOpacity = poster ? poster->opacity() : quint8(255);
    // setValue() moves the slider without triggering the user's handler.
    m_slider->setValue(percentFromOpacity(m_oldOpacity));
    m_percent->setText(percentText(m_slider->value()));
    m_liveCheck->setChecked(false);
    if (!isVisible()) {
        forgetPosition();
        show();
    }
    m_slider->setFocus(Qt::OtherFocusReason);
    drawPreview(m_oldOpacity);
}

void TransparencyDialog::sliderMoved()
{
    // The action has already moved the slider position; the value is
    // updated after this handler returns.
    const int value = m_slider->sliderPosition();
    const quint8 opacity = opacityFromPercent(value);
    if (m_liveCheck->isChecked()) {
        if (OpacityTarget *poster = target()) {
            poster->setOpacity(opacity);
            opacityGiven(opacity);
        }
    }
    m_percent->setText(percentText(value));
    drawPreview(opacity);
}

void TransparencyDialog::confirm()
{
    if (OpacityTarget *poster = target()) {
        // Only mark translucency as chosen; the switch itself is unchanged.
        poster->markTranslucent();
        const quint8 opacity = opacityFromPercent(m_slider->value());
        poster->setOpacity(opacity);
        opacityGiven(opacity);
    }
    closeConfirmed();
}

void TransparencyDialog::cancel()
{
    restoreOldOpacity();
    closeConfirmed();
}

void TransparencyDialog::reject()
{
    cancel();
}

void TransparencyDialog::restoreOldOpacity()
{
    if (OpacityTarget *poster = target())
        poster->setOpacity(m_oldOpacity);
}

void TransparencyDialog::opacityGiven(quint8 opacity)
{
    // A message box opened while a button is held on the slider would take
    // the button's release from it, and the slider would continue the drag
    // or keep paging to the end of its range. So the notice waits until the
    // slider has handled the release.
    if (m_slider->isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_noticeAfterRelease = true;
        return;
    }
    m_notice.opacityChanged(this, opacity);
}

void TransparencyDialog::sliderReleased()
{
    if (!std::exchange(m_noticeAfterRelease, false) || !m_open)
        return;
    if (const OpacityTarget *poster = target())
        opacityGiven(poster->opacity());
}

bool TransparencyDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Alt+R checks the box at once. QAbstractButton would check it only at
    // the end of a 100 ms press animation, and a slider key typed meanwhile
    // would move the slider while the box is still unchecked.
    if (watched == m_liveCheck && event->type() == QEvent::Shortcut &&
        !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        m_liveCheck->setFocus(Qt::ShortcutFocusReason);
        m_liveCheck->click();
        return true;
    }
    // Queued, so that it runs after the slider has handled the release.
    if (watched == m_slider && event->type() == QEvent::MouseButtonRelease && m_noticeAfterRelease)
        QMetaObject::invokeMethod(this, &TransparencyDialog::sliderReleased, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void TransparencyDialog::drawPreview(quint8 opacity)
{
    m_preview->setPicture(
        opacityPreview(m_sampleDesktop, m_sample->picture(), m_sample->contentsRect().size(), opacity));
}

void TransparencyDialog::closeConfirmed()
{
    m_closingConfirmed = true;
    close();
    m_closingConfirmed = false;
}

void TransparencyDialog::forgetPosition()
{
    // Every opening starts afresh with a new native window, which
    // showEvent() places on its poster's screen.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    setAttribute(Qt::WA_Moved, false);
}

void TransparencyDialog::showEvent(QShowEvent *event)
{
    // Centre the dialog on its poster's screen, where the user is looking;
    // QDialog would centre a dialog without a parent on the primary screen.
    QWidget::showEvent(event);
    if (const OpacityTarget *poster = target())
        move(centredOnScreenOf(poster->placeOnScreen(), frameGeometry().size(), currentScreens()));
}

void TransparencyDialog::closeEvent(QCloseEvent *event)
{
    // The close box and Alt+F4 cancel; OK and Cancel have already done their work.
    if (m_open && !m_closingConfirmed)
        restoreOldOpacity();
    m_open = false;
    event->accept();
}

void TransparencyDialog::keyPressEvent(QKeyEvent *event)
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

} // namespace qv
