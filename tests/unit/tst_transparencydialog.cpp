// The transparency dialog: the percent/opacity conversions, loading for a
// poster, the real-time switch, OK, the three ways to cancel, the preview,
// and the dialog's behaviour when posters change under it.
#include "TestEnv.h"

#include "core/Opacity.h"
#include "core/Twips.h"
#include "platform/Screens.h"
#include "poster/PosterWindow.h"
#include "resources/Language.h"
#include "resources/UiText.h"
#include "ui/PreviewPicture.h"
#include "ui/TransparencyDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace qv;

namespace
{

// The conversion to RGB32 gives every pixel an alpha of 0xFF, so pixels can be compared as whole
// values. A name that matches no resource gives a null image rather than an error, and
// initTestCase() catches that through its size checks.
QImage sample(const char *name)
{
    return QImage(QStringLiteral(":/veilpane/%1.png").arg(QLatin1String(name)))
        .convertToFormat(QImage::Format_RGB32);
}

// The largest difference, over every pixel and colour channel, between
// picture and the exact composition of the sample window over the sample
// desktop at opacity. A picture of another size counts as infinitely wrong.
double previewError(const QImage &picture, int opacity)
{
    // Both samples are loaded anew on each call, so a caller cannot alter the reference by drawing
    // on an image it holds.
    const QImage desktop = sample("sample_desktop");
    const QImage window = sample("sample_window");
    // Only the picture's size is compared here. That the window sample is as large as the desktop
    // sample, which the pixel() calls below rely on, is established once in initTestCase().
    if (picture.size() != desktop.size())
        return INFINITY;
    double worst = 0;
    for (int y = 0; y < desktop.height(); ++y) {
        for (int x = 0; x < desktop.width(); ++x) {
            const QRgb s = window.pixel(x, y);
            const QRgb d = desktop.pixel(x, y);
            const QRgb p = picture.pixel(x, y);
            // One row per channel, in the order window sample, desktop sample, picture under test.
            // The loop below relies on that order.
            const int channels[][3] = {{qRed(s), qRed(d), qRed(p)},
                                       {qGreen(s), qGreen(d), qGreen(p)},
                                       {qBlue(s), qBlue(d), qBlue(p)}};
            for (const auto &c : channels) {
                // The exact value keeps its fraction: 200 over 0 at opacity 200 gives 156.86. A
                // picture rounded to the nearest integer is therefore off by at most 0.5, which is
                // why callers can accept an error of up to 1.0.
                const double exact = c[0] * opacity / 255.0 + c[1] * (255 - opacity) / 255.0;
                worst = std::max(worst, std::abs(c[2] - exact));
            }
        }
    }
    return worst;
}

// The dialog's controls, found as the user sees them.
struct Controls {
    // None of these pointers owns anything. They point into the dialog and must not be used after
    // it is destroyed.
    TransparencyDialog *dialog = nullptr;
    QSlider *slider = nullptr;
    QLabel *percent = nullptr;
    QCheckBox *realTime = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    qv::PreviewPicture *preview = nullptr;
    // The second picture box, whose inner area sets the size handed to opacityPreview(). window()
    // checks that it lies below the client area.
    qv::PreviewPicture *source = nullptr;

    // Dereferences preview without a check, so controlsOf() must have found the box.
    QImage previewPicture() const { return preview->picture(); }
};

// Looks the controls up by object name and type. findChild() returns null for a control that was
// renamed or changed class, and nothing here reports that, so the first use in a test would crash
// instead of failing with a message.
Controls controlsOf(TransparencyDialog &dialog)
{
    Controls c;
    c.dialog = &dialog;
    c.slider = dialog.findChild<QSlider *>(QStringLiteral("SliderBlend"));
    c.percent = dialog.findChild<QLabel *>(QStringLiteral("lblBlend"));
    c.realTime = dialog.findChild<QCheckBox *>(QStringLiteral("ChkRealTimeBlend"));
    c.ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    c.cancel = dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    c.preview = dialog.findChild<qv::PreviewPicture *>(QStringLiteral("Picture2"));
    c.source = dialog.findChild<qv::PreviewPicture *>(QStringLiteral("Picture1"));
    return c;
}

// Chooses the transparency command on poster w, as the user does.
Controls openFrom(TestEnv &env, qint16 w)
{
    // Poster w must already be open, because the result of openPoster() is used unchecked. The
    // command runs synchronously, so the dialog is loaded when its controls are collected. Calling
    // this again while the dialog is open is how tests choose the command a second time.
    env.table->openPoster(w)->runCommand(MenuItem::TransparencyDialog);
    return controlsOf(env.table->transparencyDialog());
}

// The number is followed directly by the sign, without a space: 45 gives "45%".
QString percentText(int value)
{
    return QString::number(value) + QLatin1Char('%');
}

// How a test ends the dialog without OK.
enum class Dismiss { CancelButton, EscapeKey, CloseBox };

// Each way takes a different route into the dialog: a click on the button, a key event sent to the
// dialog itself whatever control has the focus, and a close request on the window. Tests run the
// same checks after all three.
void dismiss(const Controls &c, Dismiss how)
{
    switch (how) {
    case Dismiss::CancelButton:
        c.cancel->click();
        break;
    case Dismiss::EscapeKey:
        QTest::keyClick(c.dialog, Qt::Key_Escape);
        break;
    case Dismiss::CloseBox:
        c.dialog->close();
        break;
    }
}

} // namespace

// Needed to use the enum as a test data column with QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Dismiss)
Q_DECLARE_METATYPE(QAbstractSlider::SliderAction)

class TestTransparencyDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before everything else and skips all the tests if it fails, so the tests
    // can take the screen scale and the samples for granted.
    void initTestCase();

    // Each function ending in _data fills the table for the test of the same name, which then runs
    // once per row. Column names and types must match the QFETCH lines exactly.
    void compositionIsRoundedExactly_data();
    void compositionIsRoundedExactly();
    void percentFromOpacity_data();
    void percentFromOpacity();
    void opacityFromPercent_data();
    void opacityFromPercent();

    void window();
    void tabOrder();

    void opening_data();
    void opening();
    void reopeningLoadsAgain();

    void realTime_data();
    void realTime();
    void mnemonicTicksAtOnce();
    void valuesSetByTheProgramAreNoScroll();
    void previewFollowsTheSlider_data();
    void previewFollowsTheSlider();

    void okSetsOpacityAndMark_data();
    void okSetsOpacityAndMark();
    void okOnPosterWithTranslucencyOff();
    void dismissRestores_data();
    void dismissRestores();
    void enterPressesOnlyTheFocusedButton_data();
    void enterPressesOnlyTheFocusedButton();

    void settingOnAnotherPosterReloads_data();
    void settingOnAnotherPosterReloads();
    void settingOnTheSamePosterOnlyRaises();
    void settingAgainRestoresAMinimisedDialog_data();
    void settingAgainRestoresAMinimisedDialog();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void targetClosedWhileOpen_data();
    void targetClosedWhileOpen();
};

void TestTransparencyDialog::initTestCase()
{
    // The pixel sizes below assume 15 twips per pixel.
    QCOMPARE(qv::screenTwipsPerPixel().x, 15.0);
    // Both axes are checked because the dialog's width and height are converted from twips
    // separately.
    QCOMPARE(qv::screenTwipsPerPixel().y, 15.0);
    // The composition checks can only fail when the two samples differ.
    QCOMPARE(sample("sample_desktop").size(), QSize(130, 130));
    // previewError() reads both samples at the same coordinates, so they must have equal sizes.
    QCOMPARE(sample("sample_window").size(), QSize(130, 130));
    // At opacity 255 the exact result is the window sample, so this measures how far the two
    // samples lie apart; the next line does the same at 0. With a gap above 100, even a preview
    // stuck on the desktop is caught at 1 %: that is opacity 3, and 100 * 3 / 255 is 1.18, above
    // the accepted 1.0.
    QVERIFY(previewError(sample("sample_desktop"), 255) > 100);
    QVERIFY(previewError(sample("sample_window"), 0) > 100);
}

// --- Conversions -------------------------------------------------------------

void TestTransparencyDialog::compositionIsRoundedExactly_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("dest");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("blended");
    // source * opacity/255 + dest * (255 - opacity)/255, to the nearest.
    QTest::newRow("156.9 rounds up") << 200 << 0 << 200 << 157;
    // 1 * 128 / 255 is 0.502. Truncating instead of rounding would give 0.
    QTest::newRow("0.502 rounds up") << 1 << 0 << 128 << 1;
    // Both terms contribute here: 10 * 100 / 255 is 3.92 and 20 * 155 / 255 is 12.16. Rounding
    // each term on its own would also give 16, but truncating each would give 15.
    QTest::newRow("16.08 rounds down") << 10 << 20 << 100 << 16;
    QTest::newRow("opaque is the source") << 77 << 200 << 255 << 77;
    QTest::newRow("transparent is the desktop") << 77 << 200 << 0 << 200;
    QTest::newRow("254.004 rounds down") << 0 << 255 << 1 << 254;
}

void TestTransparencyDialog::compositionIsRoundedExactly()
{
    QFETCH(int, source);
    QFETCH(int, dest);
    QFETCH(int, opacity);
    QFETCH(int, blended);
    QImage desktop(3, 2, QImage::Format_RGB32);
    // Blue is filled with the complement, so a single row tests two different blends and a mix-up
    // of blue with red or green shows.
    desktop.fill(qRgb(dest, dest, 255 - dest));
    QImage window(2, 2, QImage::Format_RGB32);
    // The window is larger than the one-pixel source rectangle used below, so drawing more of it
    // than asked would spill onto the desktop's right column.
    window.fill(qRgb(source, source, 255 - source));
    // The window's top left pixel over the desktop's middle column.
    qv::drawAtOpacity(desktop, QPoint(1, 1), window, QRect(0, 0, 1, 1), quint8(opacity));
    // The drawing changed the desktop image in place, and (1, 1) is the one pixel it was to touch.
    const QRgb got = desktop.pixel(1, 1);
    QCOMPARE(qRed(got), blended);
    QCOMPARE(qGreen(got), blended);
    // The blue channel runs the other way: 255 - source over 255 - dest.
    const double exactBlue = (255 - source) * opacity / 255.0 + (255 - dest) * (255 - opacity) / 255.0;
    // For source 200, dest 0 and opacity 200 this is 55 * 200 / 255 + 255 * 55 / 255 = 98.14, so
    // 98 is expected.
    QCOMPARE(qBlue(got), int(std::lround(exactBlue)));
    // Nothing outside the one pixel changed.
    QCOMPARE(desktop.pixel(0, 1), qRgb(dest, dest, 255 - dest));
    // Together with the checks before and after it, this covers the neighbours to the left, above
    // and to the right. The target is in the bottom row, so there is none below.
    QCOMPARE(desktop.pixel(1, 0), qRgb(dest, dest, 255 - dest));
    QCOMPARE(desktop.pixel(2, 1), qRgb(dest, dest, 255 - dest));
}

void TestTransparencyDialog::percentFromOpacity_data()
{
    // The percentage is opacity * 100 / 255, rounded to the nearest. Several opacities share one
    // percentage, as 127 and 128 both do with 50, so an opacity cannot be recovered from the
    // slider. The dialog tests below depend on this.
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("percent");
    QTest::newRow("opaque") << 255 << 100;
    QTest::newRow("the poster default 235 (92.16)") << 235 << 92;
    QTest::newRow("180 (70.59 rounds up)") << 180 << 71;
    QTest::newRow("128 (50.20)") << 128 << 50;
    QTest::newRow("127 (49.80 rounds up)") << 127 << 50;
    QTest::newRow("26 (10.20)") << 26 << 10;
    QTest::newRow("2 (0.78 rounds up)") << 2 << 1;
    QTest::newRow("1 (0.39 rounds down)") << 1 << 0;
    QTest::newRow("transparent") << 0 << 0;
}

void TestTransparencyDialog::percentFromOpacity()
{
    QFETCH(int, opacity);
    QFETCH(int, percent);
    // The rows hold int for readable failure output; the function takes the opacity as a byte.
    QCOMPARE(qv::percentFromOpacity(quint8(opacity)), percent);
}

void TestTransparencyDialog::opacityFromPercent_data()
{
    // The rows pin the rounding of percent * 255 / 100, which is sensitive to how the product is
    // computed. Rounding halves up would turn 30 % into 77 instead of 76.
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("opacity");
    QTest::newRow("10: exactly 25.5, tie to even 26") << 10 << 26;
    QTest::newRow("30: exactly 76.5, tie to even 76") << 30 << 76;
    QTest::newRow("70: exactly 178.5, tie to even 178") << 70 << 178;
    // On paper 50 % is exactly 127.5, and a tie to even would give 128. The expected 127 holds
    // only if the computed value falls just short of the tie, so rearranging the arithmetic, or
    // moving it to integers, can break this row and the one for 90 %.
    QTest::newRow("50: just below 127.5") << 50 << 127;
    QTest::newRow("90: just below 229.5") << 90 << 229;
    QTest::newRow("100: just below 255") << 100 << 255;
    QTest::newRow("0") << 0 << 0;
}

void TestTransparencyDialog::opacityFromPercent()
{
    QFETCH(int, percent);
    QFETCH(int, opacity);
    // The cast gives both sides of the comparison the same type and makes a failure print as a
    // number, not as a character.
    QCOMPARE(int(qv::opacityFromPercent(percent)), opacity);
}

// --- The window ----------------------------------------------------------------

void TestTransparencyDialog::window()
{
    // Every dialog test builds its own TestEnv, so no poster, setting or dialog state carries over
    // from one test or data row to the next.
    TestEnv env;
    env.start();
    const Controls c = openFrom(env, 0);
    TransparencyDialog *d = c.dialog;

    QCOMPARE(d->windowTitle(), qv::text::transparencyDialogTitle());
    // With no parent and no modality the posters stay usable while the dialog is open. The tests
    // on posters changing under the dialog depend on that.
    QVERIFY(!d->parentWidget());
    QVERIFY(!d->isModal());
    QVERIFY(d->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    const Qt::WindowFlags flags = d->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(
        !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint)));
    QVERIFY(!d->windowIcon().isNull());

    // 6525 x 2070 twips, and the user cannot change it.
    QCOMPARE(d->size(), QSize(435, 138));
    // Equal minimum, maximum and current sizes are what keep the user from resizing the window.
    QCOMPARE(d->minimumSize(), d->size());
    QCOMPARE(d->maximumSize(), d->size());

    // The picture boxes' areas inside their borders, which the composition
    // fills.
    QCOMPARE(c.preview->contentsRect().size(), QSize(130, 129));
    QCOMPARE(c.source->contentsRect().size(), QSize(130, 131));
    // The preview's source lies below the client area and is never visible.
    QVERIFY(c.source->geometry().top() >= d->height());
    // The whole preview box must lie inside the client area, in contrast to the source box above.
    QVERIFY(d->rect().contains(c.preview->geometry()));
}

void TestTransparencyDialog::tabOrder()
{
    TestEnv env;
    env.start();
    const Controls c = openFrom(env, 0);
    // The walk below starts from the slider, so this is its precondition as well as a check.
    QCOMPARE(c.dialog->focusWidget(), c.slider);

    // The slider comes last because the fourth Tab has to wrap round to where the focus began,
    // which closes the cycle.
    const QList<QWidget *> order{c.ok, c.cancel, c.realTime, c.slider};
    for (QWidget *expected : order) {
        // The key goes to whichever control has the focus now, so every step builds on the one
        // before.
        QTest::keyClick(c.dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(c.dialog->focusWidget(), expected);
    }
}

// --- Opening -------------------------------------------------------------------

void TestTransparencyDialog::opening_data()
{
    // 128 and 180 do not survive the trip through a percentage: 128 shows as 50 %, which converts
    // back to 127, and 180 shows as 71 %, which converts back to 181. 235 and 255 come back
    // unchanged.
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("percent");
    QTest::newRow("235") << 235 << 92;
    QTest::newRow("128: the slider's 50 % would be 127") << 128 << 50;
    QTest::newRow("180: the slider's 71 % would be 181") << 180 << 71;
    QTest::newRow("255") << 255 << 100;
}

void TestTransparencyDialog::opening()
{
    QFETCH(int, opacity);
    QFETCH(int, percent);
    TestEnv env;
    // The setting has to be seeded before start(), so that the poster comes up with this opacity.
    // The number at the end of the key is the poster's index.
    env.seed({QStringLiteral("Setting/BlendFunction0=%1").arg(opacity)});
    env.start();
    // Confirms that the seed took effect, so that a later mismatch points to the dialog and not to
    // the settings.
    QCOMPARE(int(env.table->openPoster(0)->opacity()), opacity);

    const Controls c = openFrom(env, 0);
    QVERIFY(c.dialog->isVisible());
    QCOMPARE(c.dialog->targetWindow(), 0);
    QCOMPARE(c.slider->value(), percent);
    QCOMPARE(c.percent->text(), percentText(percent));
    QVERIFY(!c.realTime->isChecked());
    QCOMPARE(c.dialog->focusWidget(), c.slider);
    // Opening the dialog must leave the poster alone. Writing the slider's value back would turn
    // 128 into 127.
    QCOMPARE(int(env.table->openPoster(0)->opacity()), opacity);

    // The first preview uses the poster's own opacity, not the slider's.
    const QImage shown = c.previewPicture();
    // The tolerance suits a correctly rounded picture. The comparison with opacityPreview() below
    // is stricter and demands equal pixels.
    QVERIFY2(previewError(shown, opacity) <= 1.0, qPrintable(QString::number(previewError(shown, opacity))));
    const QSize sourceArea = c.source->contentsRect().size();
    const QImage exact =
        qv::opacityPreview(sample("sample_desktop"), sample("sample_window"), sourceArea, quint8(opacity));
    QCOMPARE(shown, exact);
    // When the slider's percentage converts back to the same opacity, both pictures are identical
    // and prove nothing, so the check for a difference runs only for 128 and 180.
    const quint8 sliderOpacity = qv::opacityFromPercent(percent);
    if (sliderOpacity != opacity)
        QVERIFY(qv::opacityPreview(sample("sample_desktop"), sample("sample_window"), sourceArea,
                                   sliderOpacity) != shown);

    // The box paints that picture inside its border.
    const QImage painted = c.preview->grab().toImage();
    // Coordinates in the grabbed image start at the widget's corner, those in the preview at the
    // inside of the border, hence the offset by inside.left() and inside.top().
    const QRect inside = c.preview->contentsRect();
    for (int y = 0; y < inside.height(); ++y) {
        for (int x = 0; x < inside.width(); ++x) {
            // qRgb() rebuilds the painted pixel with full alpha, and the other side has its alpha
            // forced to 0xFF, so only the colours decide.
            if (qRgb(qRed(painted.pixel(inside.left() + x, inside.top() + y)),
                     qGreen(painted.pixel(inside.left() + x, inside.top() + y)),
                     qBlue(painted.pixel(inside.left() + x, inside.top() + y))) !=
                (shown.pixel(x, y) | 0xFF000000u))
                QFAIL(
                    qPrintable(QStringLiteral("painted pixel %1,%2 differs from the preview").arg(x).arg(y)));
        }
    }
}

void TestTransparencyDialog::reopeningLoadsAgain()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    Controls c = openFrom(env, 0);
    c.realTime->setChecked(true);
    // A page step is 5, so the slider goes from 50 to 45, and 45 * 2.55 = 114.75 rounds to 115.
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub); // 45 %: 115
    c.ok->click();
    QVERIFY(!c.dialog->isVisible());
    QCOMPARE(int(env.table->openPoster(0)->opacity()), 115);

    c = openFrom(env, 0);
    QVERIFY(c.dialog->isVisible());
    // Ticked before OK, the switch must be off again after a fresh opening, so that a first move
    // of the slider does not change the poster unasked.
    QVERIFY(!c.realTime->isChecked());
    QCOMPARE(c.slider->value(), 45);
    QCOMPARE(c.percent->text(), percentText(45));
    QVERIFY(previewError(c.previewPicture(), 115) <= 1.0);
    // Cancel now restores the opacity from this opening.
    c.realTime->setChecked(true);
    // With real time on, this takes the poster to 0, so Cancel has something to undo. A result of
    // 128 would mean that the value from the first opening was still kept.
    c.slider->triggerAction(QAbstractSlider::SliderToMinimum);
    c.cancel->click();
    QCOMPARE(int(env.table->openPoster(0)->opacity()), 115);
}

// --- The slider ------------------------------------------------------------------

void TestTransparencyDialog::realTime_data()
{
    // posterOpacity is what the poster should show right after the action. It stays at the seeded
    // 128 in the rows where real time is off, while percent changes in all rows.
    QTest::addColumn<bool>("realTime");
    QTest::addColumn<QAbstractSlider::SliderAction>("action");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("posterOpacity");
    // The poster starts at 128, the slider at 50 %.
    QTest::newRow("off, step up") << false << QAbstractSlider::SliderSingleStepAdd << 51 << 128;
    QTest::newRow("off, page down") << false << QAbstractSlider::SliderPageStepSub << 45 << 128;
    QTest::newRow("off, to minimum") << false << QAbstractSlider::SliderToMinimum << 0 << 128;
    // 51 * 2.55 = 130.05, which rounds to 130.
    QTest::newRow("on, step up: 130.05") << true << QAbstractSlider::SliderSingleStepAdd << 51 << 130;
    QTest::newRow("on, step down: 124.95") << true << QAbstractSlider::SliderSingleStepSub << 49 << 125;
    QTest::newRow("on, page down: 114.75") << true << QAbstractSlider::SliderPageStepSub << 45 << 115;
    QTest::newRow("on, to minimum") << true << QAbstractSlider::SliderToMinimum << 0 << 0;
    QTest::newRow("on, to maximum") << true << QAbstractSlider::SliderToMaximum << 100 << 255;
}

void TestTransparencyDialog::realTime()
{
    QFETCH(bool, realTime);
    QFETCH(QAbstractSlider::SliderAction, action);
    QFETCH(int, percent);
    QFETCH(int, posterOpacity);
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    PosterWindow *poster = env.table->openPoster(0);
    const Controls c = openFrom(env, 0);
    // This has to follow openFrom(), since opening the dialog leaves the box unticked.
    c.realTime->setChecked(realTime);

    // triggerAction() stands for a scroll by the user. setValue() would not do, as
    // valuesSetByTheProgramAreNoScroll() shows.
    c.slider->triggerAction(action);
    QCOMPARE(c.slider->value(), percent);
    QCOMPARE(c.percent->text(), percentText(percent));
    QCOMPARE(int(poster->opacity()), posterOpacity);
    // The poster keeps a chosen opacity, and its window has the one actually applied. They agree
    // here, but okOnPosterWithTranslucencyOff() shows them apart, so both are checked.
    QCOMPARE(int(env.windows.state(poster).opacity), posterOpacity);
    // The preview follows the slider in every row, whether or not the poster does.
    QVERIFY(previewError(c.previewPicture(), qv::opacityFromPercent(percent)) <= 1.0);
    QVERIFY(c.dialog->isVisible());
}

void TestTransparencyDialog::mnemonicTicksAtOnce()
{
    // A user who types Alt+R and an arrow key in quick succession: when the key
    // after the mnemonic arrives, the box is already checked.
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    PosterWindow *poster = env.table->openPoster(0);
    const Controls c = openFrom(env, 0);
    c.dialog->activateWindow();
    // Mnemonics work through the shortcut system, which needs an active window, so the test waits
    // for activation before it types.
    QVERIFY(QTest::qWaitForWindowActive(c.dialog));

    QTest::keyClick(c.dialog, Qt::Key_R, Qt::AltModifier);
    // Checked straight after the key, with no waiting: a box that only became ticked later through
    // a timer or the event loop would fail here.
    QVERIFY(c.realTime->isChecked());
    QCOMPARE(c.dialog->focusWidget(), c.realTime);
    // The mnemonic moved the focus to the check box, and the next stop in the tab order is the
    // slider.
    QTest::keyClick(c.dialog->focusWidget(), Qt::Key_Tab);
    QCOMPARE(c.dialog->focusWidget(), c.slider);
    QTest::keyClick(c.slider, Qt::Key_Right);
    QCOMPARE(c.slider->value(), 51);
    // One step right is 51 %, or 130. A poster still at 128 would mean the tick had not taken
    // effect.
    QCOMPARE(int(poster->opacity()), 130);
}

void TestTransparencyDialog::valuesSetByTheProgramAreNoScroll()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    PosterWindow *poster = env.table->openPoster(0);
    const Controls c = openFrom(env, 0);
    // Real time is on so that a value wrongly taken for a scroll would reach the poster too, as 20
    // % or 51.
    c.realTime->setChecked(true);
    const QImage before = c.previewPicture();

    c.slider->setValue(20);
    // The label keeps the percentage from the opening although the slider itself now stands at 20.
    QCOMPARE(c.percent->text(), percentText(50));
    QCOMPARE(int(poster->opacity()), 128);
    QCOMPARE(c.previewPicture(), before);
}

void TestTransparencyDialog::previewFollowsTheSlider_data()
{
    // The rows take in both ends and their neighbours, where blending errors are smallest, and 70
    // %, whose 178.5 rounds to the even 178.
    QTest::addColumn<int>("percent");
    QTest::newRow("0 %") << 0;
    QTest::newRow("1 %") << 1;
    QTest::newRow("37 %") << 37;
    QTest::newRow("70 %") << 70;
    QTest::newRow("99 %") << 99;
    QTest::newRow("100 %") << 100;
}

void TestTransparencyDialog::previewFollowsTheSlider()
{
    QFETCH(int, percent);
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    const Controls c = openFrom(env, 0);

    // Dragging the thumb.
    c.slider->setSliderDown(true);
    // Press, move and release follow the order of a real drag. Unlike setValue(),
    // setSliderPosition() counts as a movement by the user.
    c.slider->setSliderPosition(percent);
    c.slider->setSliderDown(false);
    QCOMPARE(c.percent->text(), percentText(percent));
    const int opacity = qv::opacityFromPercent(percent);
    const double error = previewError(c.previewPicture(), opacity);
    QVERIFY2(error <= 1.0, qPrintable(QString::number(error)));
    // Real time was never switched on, so the drag may change the preview but not the poster.
    QCOMPARE(int(env.table->openPoster(0)->opacity()), 128);
}

// --- OK and cancel ---------------------------------------------------------------

void TestTransparencyDialog::okSetsOpacityAndMark_data()
{
    QTest::addColumn<QAbstractSlider::SliderAction>("action");
    QTest::addColumn<int>("opacity");
    QTest::newRow("100 %") << QAbstractSlider::SliderToMaximum << 255;
    QTest::newRow("0 %") << QAbstractSlider::SliderToMinimum << 0;
    QTest::newRow("45 %") << QAbstractSlider::SliderPageStepSub << 115;
}

void TestTransparencyDialog::okSetsOpacityAndMark()
{
    QFETCH(QAbstractSlider::SliderAction, action);
    QFETCH(int, opacity);
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    PosterWindow *poster = env.table->openPoster(0);
    const Controls c = openFrom(env, 0);

    c.slider->triggerAction(action);
    QCOMPARE(int(poster->opacity()), 128); // real time is off
    c.ok->click();
    // OK converts the slider's current percentage and applies it, even though the poster saw none
    // of the movement before.
    QCOMPARE(int(poster->opacity()), opacity);
    QCOMPARE(int(env.windows.state(poster).opacity), opacity);
    QVERIFY(isMarked(poster, QStringLiteral("mnuUseBlend")));
    QVERIFY(!c.dialog->isVisible());
    // -1 means that the dialog has no poster. It is expected after OK and after each way of
    // cancelling.
    QCOMPARE(c.dialog->targetWindow(), -1);
}

void TestTransparencyDialog::okOnPosterWithTranslucencyOff()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    PosterWindow *poster = env.table->openPoster(0);
    const QString item = QStringLiteral("mnuUseBlend");
    // Switching translucency off clears the mark and makes the window opaque, as the two checks
    // below confirm.
    poster->toggleTranslucency();
    QVERIFY(!isMarked(poster, item));
    QCOMPARE(int(env.windows.state(poster).opacity), 255);

    const Controls c = openFrom(env, 0);
    // The slider follows the opaque window, 255 or 100 %, and not the seeded 128, which would give
    // 50 %.
    QCOMPARE(c.slider->value(), 100);
    c.slider->setSliderPosition(50);
    c.ok->click();
    // OK only sets the mark; the window stays opaque until translucency is
    // switched on again, and then shows the chosen opacity.
    QVERIFY(isMarked(poster, item));
    QCOMPARE(int(env.windows.state(poster).opacity), 255);
    QCOMPARE(int(poster->opacity()), 127);
    QCOMPARE(int(env.windows.state(poster).opacity), 255);

    // OK has set the mark, so the first call switches translucency off and only the second
    // switches it on, which applies the stored 127.
    poster->toggleTranslucency();
    poster->toggleTranslucency();
    QCOMPARE(int(env.windows.state(poster).opacity), 127);
}

void TestTransparencyDialog::dismissRestores_data()
{
    QTest::addColumn<Dismiss>("how");
    QTest::newRow("cancel button") << Dismiss::CancelButton;
    QTest::newRow("escape key") << Dismiss::EscapeKey;
    QTest::newRow("close box") << Dismiss::CloseBox;
}

void TestTransparencyDialog::dismissRestores()
{
    QFETCH(Dismiss, how);
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    PosterWindow *poster = env.table->openPoster(0);
    const Controls c = openFrom(env, 0);
    c.realTime->setChecked(true);
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    // Two page steps lead to 40 %, and 40 * 2.55 is exactly 102.
    QCOMPARE(int(poster->opacity()), 102);

    dismiss(c, how);
    // The expected value is 128 and not 127, so the opacity remembered at opening has to be
    // restored. Converting the original 50 % back would miss by one.
    QCOMPARE(int(poster->opacity()), 128);
    QCOMPARE(int(env.windows.state(poster).opacity), 128);
    QVERIFY(!c.dialog->isVisible());
    QCOMPARE(c.dialog->targetWindow(), -1);
    // Closing it again from outside has nothing to restore.
    poster->setOpacity(200);
    c.dialog->close();
    QCOMPARE(int(poster->opacity()), 200);
}

void TestTransparencyDialog::enterPressesOnlyTheFocusedButton_data()
{
    // The column holds an object name, which the test looks up with findChild().
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<int>("opacity");
    // Real time on, the slider one page down: the poster shows 115.
    QTest::newRow("slider focused: nothing") << QStringLiteral("SliderBlend") << true << 115;
    QTest::newRow("check box focused: nothing") << QStringLiteral("ChkRealTimeBlend") << true << 115;
    QTest::newRow("OK focused: OK") << QStringLiteral("cmdOK") << false << 115;
    // Only Cancel brings back 128. OK keeps the 115 that real time has already applied.
    QTest::newRow("cancel focused: cancel") << QStringLiteral("cmdCancel") << false << 128;
}

void TestTransparencyDialog::enterPressesOnlyTheFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(bool, stillOpen);
    QFETCH(int, opacity);
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    PosterWindow *poster = env.table->openPoster(0);
    const Controls c = openFrom(env, 0);
    c.realTime->setChecked(true);
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    QWidget *focused = c.dialog->findChild<QWidget *>(focus);
    focused->setFocus();
    // Makes sure that the control accepted the focus; otherwise the row would test Enter on the
    // wrong one.
    QCOMPARE(c.dialog->focusWidget(), focused);

    QTest::keyClick(focused, Qt::Key_Return);
    QCOMPARE(c.dialog->isVisible(), stillOpen);
    QCOMPARE(int(poster->opacity()), opacity);
    // A default button would answer Enter from the slider or the check box too, so neither button
    // may be one, even after it had the focus.
    QVERIFY(!c.ok->isDefault() && !c.cancel->isDefault());
}

// --- Posters changing under the dialog -------------------------------------------

void TestTransparencyDialog::settingOnAnotherPosterReloads_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("secondOpacity");
    // The second poster opens at 200, shown as 78 %. One page up is 83 %, or 211.65, so OK leaves
    // 212 and Cancel restores 200.
    QTest::newRow("then OK") << true << 212;
    QTest::newRow("then cancel") << false << 200;
}

void TestTransparencyDialog::settingOnAnotherPosterReloads()
{
    QFETCH(bool, ok);
    QFETCH(int, secondOpacity);
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=2"), QStringLiteral("Setting/BlendFunction0=128"),
              QStringLiteral("Setting/BlendFunction1=200")});
    env.start();
    PosterWindow *first = env.table->openPoster(0);
    PosterWindow *second = env.table->openPoster(1);
    QVERIFY(first && second);

    Controls c = openFrom(env, 0);
    c.realTime->setChecked(true);
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(int(first->opacity()), 102);

    // Choosing the command on another poster ends the work on the first as Cancel would, and then
    // loads the second without closing the dialog.
    c = openFrom(env, 1);
    // The first poster gets its opacity back; the dialog now works on the
    // second one.
    QCOMPARE(int(first->opacity()), 128);
    QVERIFY(c.dialog->isVisible());
    QCOMPARE(c.dialog->targetWindow(), 1);
    QCOMPARE(c.slider->value(), 78);
    QCOMPARE(c.percent->text(), percentText(78));
    // The tick made for the first poster must not carry over to the second.
    QVERIFY(!c.realTime->isChecked());
    QVERIFY(previewError(c.previewPicture(), 200) <= 1.0);

    c.realTime->setChecked(true);
    c.slider->triggerAction(QAbstractSlider::SliderPageStepAdd); // 83 %: 211.65
    QCOMPARE(int(second->opacity()), 212);
    // Real time now drives only the new target.
    QCOMPARE(int(first->opacity()), 128);
    if (ok)
        c.ok->click();
    else
        c.cancel->click();
    QCOMPARE(int(second->opacity()), secondOpacity);
    QCOMPARE(int(first->opacity()), 128);
    QVERIFY(!c.dialog->isVisible());
}

void TestTransparencyDialog::settingOnTheSamePosterOnlyRaises()
{
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    env.start();
    PosterWindow *poster = env.table->openPoster(0);
    Controls c = openFrom(env, 0);
    c.realTime->setChecked(true);
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(int(poster->opacity()), 115);

    c = openFrom(env, 0);
    QVERIFY(c.dialog->isVisible());
    // Unlike a change of poster, choosing the command for the current target reloads nothing, so
    // the tick and the slider stay as the user left them.
    QVERIFY(c.realTime->isChecked());
    QCOMPARE(c.slider->value(), 45);
    QCOMPARE(c.percent->text(), percentText(45));
    QCOMPARE(int(poster->opacity()), 115);
    // The opacity from the opening is kept: Cancel still restores it.
    c.cancel->click();
    // The poster stood at 115 when the command was chosen again. A reload would have remembered
    // that value, and Cancel would then leave 115.
    QCOMPARE(int(poster->opacity()), 128);
}

void TestTransparencyDialog::settingAgainRestoresAMinimisedDialog_data()
{
    // The rows cast to qint16 because the streamed type has to match the column's, which is also
    // what openFrom() takes.
    QTest::addColumn<qint16>("second"); // the poster chosen with the dialog minimised
    QTest::newRow("the same poster") << qint16(0);
    QTest::newRow("another poster") << qint16(1);
}

// The window manager may give the dialog a minimise button; choosing the
// command again must show the dialog, not leave it minimised.
void TestTransparencyDialog::settingAgainRestoresAMinimisedDialog()
{
    QFETCH(qint16, second);
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=2")});
    env.start();
    Controls c = openFrom(env, 0);
    c.dialog->showMinimized();
    // Without this check the test would pass on a platform where the window never became
    // minimised.
    QVERIFY(c.dialog->isMinimized());
    c = openFrom(env, second);
    QVERIFY(c.dialog->isVisible());
    // Qt counts a minimised window as visible, so isVisible() alone would not prove that the
    // dialog is back on the screen.
    QVERIFY(!c.dialog->isMinimized());
}

// Every caption is drawn in full at the dialog's fixed size: each control is
// at least as wide as its text needs and lies inside the client area.
void TestTransparencyDialog::captionsFitTheirControls_data()
{
    // The language travels as an int and is cast back in the test, which spares a metatype
    // declaration for the enum.
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese") << int(Language::Japanese);
    QTest::newRow("English") << int(Language::English);
}

void TestTransparencyDialog::captionsFitTheirControls()
{
    QFETCH(int, language);
    // Created before the environment, so the language is in place when the dialog is built, and
    // destroyed after it, as locals go in reverse order.
    const Translations translations{Language(language)};
    TestEnv env;
    env.start();
    const Controls c = openFrom(env, 0);
    const QRect client = c.dialog->rect();
    const QList<QWidget *> captioned{c.dialog->findChild<QLabel *>(QStringLiteral("Label1")), c.percent,
                                     c.realTime, c.ok, c.cancel};
    for (QWidget *w : captioned) {
        // findChild() gives null for a missing control, so this turns a renamed one into a failure
        // instead of a crash.
        QVERIFY(w);
        QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(QStringLiteral("%1 needs %2 pixels, has %3")
                                                                     .arg(w->objectName())
                                                                     .arg(w->sizeHint().width())
                                                                     .arg(w->width())));
        // geometry() is relative to the control's parent, so the comparison with the dialog's own
        // rectangle holds for direct children of the dialog.
        QVERIFY2(client.contains(w->geometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4 x %5 leaves the %6 x %7 client area")
                                .arg(w->objectName())
                                .arg(w->x())
                                .arg(w->y())
                                .arg(w->width())
                                .arg(w->height())
                                .arg(client.width())
                                .arg(client.height())));
    }
    // The check box stays clear of the preview on its left.
    QVERIFY(c.realTime->geometry().left() > c.preview->geometry().right());
}

void TestTransparencyDialog::targetClosedWhileOpen_data()
{
    QTest::addColumn<int>("how"); // -1 OK, else a Dismiss
    QTest::newRow("OK") << -1;
    QTest::newRow("cancel button") << int(Dismiss::CancelButton);
    QTest::newRow("escape key") << int(Dismiss::EscapeKey);
    QTest::newRow("close box") << int(Dismiss::CloseBox);
}

void TestTransparencyDialog::targetClosedWhileOpen()
{
    QFETCH(int, how);
    TestEnv env;
    env.seed({QStringLiteral("Setting/PosterCount=2"), QStringLiteral("Setting/BlendFunction0=128"),
              QStringLiteral("Setting/BlendFunction1=200")});
    env.start();
    // A QPointer becomes null when its window is destroyed. The test uses that to tell a poster
    // that is closed from one that is deleted.
    QPointer<PosterWindow> first = env.table->openPoster(0);
    PosterWindow *second = env.table->openPoster(1);
    const QString item = QStringLiteral("mnuUseBlend");
    // The mark is cleared so that an OK applied to the remaining poster by mistake would show up
    // as a mark set again.
    second->menu().setMarked(MenuItem::Translucency, false);

    const Controls c = openFrom(env, 0);
    c.realTime->setChecked(true);
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(int(first->opacity()), 115);

    env.table->closePoster(0);
    QVERIFY(!env.table->openPoster(0));
    // The other poster keeps its index 1, so an index held by the dialog cannot come to mean a
    // different poster.
    QVERIFY(env.table->openPoster(1) == second);
    // While the closed window still exists, the dialog does not touch it.
    QVERIFY(first);
    // Real time is still ticked, so before the close this step would have set the poster to 102.
    // Now only the label and the preview may follow.
    c.slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(c.percent->text(), percentText(40));
    QVERIFY(previewError(c.previewPicture(), 102) <= 1.0);
    QCOMPARE(int(first->opacity()), 115);

    // The closed window waits for a deferred deletion, which does not happen by itself while the
    // test runs without an event loop. This call carries it out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    // Scrolling once more after the deletion shows that the dialog does not reach for the
    // destroyed window.
    c.slider->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(c.percent->text(), percentText(0));

    if (how < 0)
        c.ok->click();
    else
        dismiss(c, Dismiss(how));
    QVERIFY(!c.dialog->isVisible());
    // Whichever way the dialog ends, the surviving poster must keep its own opacity and stay
    // unmarked.
    QCOMPARE(int(second->opacity()), 200);
    QVERIFY(!isMarked(second, item));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTransparencyDialog)
#include "tst_transparencydialog.moc"
