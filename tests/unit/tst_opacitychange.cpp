// Changing a poster's opacity: with Ctrl and the wheel (the step and its
// bounds, whole notches from a high-resolution wheel, the wheel's events on
// a poster), and the notice, once in a run, that no compositor shows it.
#include "TestEnv.h"

#include "core/Opacity.h"
#include "core/Wheel.h"
#include "resources/UiText.h"
#include "ui/TransparencyDialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <optional>

using namespace qv;

namespace
{
// A wheel event over the widget as Qt delivers it: eighths of a degree on
// the vertical wheel, positive away from the user.
void turnWheel(QWidget *target, int eighths, Qt::KeyboardModifiers modifiers, bool inverted = false)
{
    const QPointF at(20, 20);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, inverted);
    QCoreApplication::sendEvent(target, &event);
}

// The ways the user changes a poster's opacity.
enum class Change {
    Wheel,          // Ctrl and a notch of the wheel down
    DialogOk,       // the transparency dialog: a step down, then OK
    LiveSlider,     // the dialog with its real-time switch on: a step down (the dialog stays open)
    TranslucencyOn, // the translucency command, off and on again
};

QSlider *sliderOf(TransparencyDialog &dialog)
{
    return dialog.findChild<QSlider *>(QStringLiteral("SliderBlend"));
}

void change(PosterWindow *poster, Change how, TransparencyDialog &dialog)
{
    switch (how) {
    case Change::Wheel:
        turnWheel(&poster->pictureView(), -120, Qt::ControlModifier);
        break;
    case Change::DialogOk:
    case Change::LiveSlider:
        choose(poster, "mnuSetting");
        dialog.findChild<QCheckBox *>(QStringLiteral("ChkRealTimeBlend"))
            ->setChecked(how == Change::LiveSlider);
        sliderOf(dialog)->triggerAction(QAbstractSlider::SliderPageStepSub);
        if (how == Change::DialogOk)
            dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        break;
    case Change::TranslucencyOn:
        choose(poster, "mnuUseBlend");
        choose(poster, "mnuUseBlend");
        break;
    }
}

// Where the slider's handle is drawn at percent (its current position by
// default).
QRect handleRect(const QSlider &slider, std::optional<int> percent = std::nullopt)
{
    // QSlider fills the style option in a protected member; a using
    // declaration makes it accessible.
    struct Access : QSlider {
        using QSlider::initStyleOption;
    };
    QStyleOptionSlider option;
    (slider.*&Access::initStyleOption)(&option);
    if (percent)
        option.sliderPosition = option.sliderValue = *percent;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
}

int notices(const ScriptedPrompts &prompts)
{
    int count = 0;
    for (const ScriptedPrompts::Message &message : prompts.messages) {
        if (message.text == text::noCompositor() && message.title == text::noCompositorTitle() &&
            message.icon == ScriptedPrompts::Message::Icon::Information)
            ++count;
    }
    return count;
}

constexpr char NoticeLine[] = "quillmere-veilpane: no compositing manager is running";
} // namespace

Q_DECLARE_METATYPE(Change)

class OpacityChangeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wheelStep_data();
    void wheelStep();
    void wheelNotches_data();
    void wheelNotches();
    void posterWheel_data();
    void posterWheel();
    void compositorNotice_data();
    void compositorNotice();
    void noticeWaitsForTheButtonsRelease_data();
    void noticeWaitsForTheButtonsRelease();
};

// --- The step ----------------------------------------------------------------

void OpacityChangeTest::wheelStep_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("notches");
    QTest::addColumn<int>("after");
    // percent 50 (128) + 5 = 55: 140.25 -> 140
    QTest::newRow("128 (50 %) up one") << 128 << 1 << 140;
    QTest::newRow("128 (50 %) down one: 45 %, 114.75 -> 115") << 128 << -1 << 115;
    QTest::newRow("128 (50 %) up three: 65 %") << 128 << 3 << 166;
    QTest::newRow("no notch leaves the opacity, not its percent's 127") << 128 << 0 << 128;
    QTest::newRow("235 (92 %) up: 97 %, 247.35 -> 247") << 235 << 1 << 247;
    QTest::newRow("250 (98 %) up: held at 100 %") << 250 << 1 << 255;
    QTest::newRow("255 up stays") << 255 << 1 << 255;
    QTest::newRow("254 (100 %) up: 255") << 254 << 1 << 255;
    QTest::newRow("255 down: 95 %") << 255 << -1 << 242;
    QTest::newRow("255 down 18: 10 %") << 255 << -18 << 26;
    QTest::newRow("255 down 19: held at 10 %") << 255 << -19 << 26;
    QTest::newRow("30 (12 %) down: held at 10 %") << 30 << -1 << 26;
    QTest::newRow("26 (10 %) down stays") << 26 << -1 << 26;
    QTest::newRow("25 (10 %) down stays 25, not 26") << 25 << -1 << 25;
    QTest::newRow("20 (8 %) down stays, never raised") << 20 << -1 << 20;
    QTest::newRow("20 (8 %) up: 13 %") << 20 << 1 << 33;
    QTest::newRow("0 down stays") << 0 << -1 << 0;
    QTest::newRow("0 up: 10 %") << 0 << 1 << 26;
    QTest::newRow("26 up 18: 100 %") << 26 << 18 << 255;
    QTest::newRow("a huge turn up") << 26 << std::numeric_limits<qint32>::max() << 255;
    QTest::newRow("a huge turn down") << 255 << std::numeric_limits<qint32>::min() << 26;
}

void OpacityChangeTest::wheelStep()
{
    QFETCH(int, opacity);
    QFETCH(int, notches);
    QFETCH(int, after);
    QCOMPARE(int(opacityAfterWheel(quint8(opacity), notches)), after);
}

// --- Whole notches -------------------------------------------------------------

void OpacityChangeTest::wheelNotches_data()
{
    QTest::addColumn<QList<int>>("eighths");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QList<int>>("notches"); // after each turn
    QTest::newRow("a notch up") << QList<int>{120} << false << QList<int>{1};
    QTest::newRow("a notch down") << QList<int>{-120} << false << QList<int>{-1};
    QTest::newRow("two notches in one event") << QList<int>{240} << false << QList<int>{2};
    QTest::newRow("a third of a notch at a time")
        << QList<int>{40, 40, 40, 40, 40, 40} << false << QList<int>{0, 0, 1, 0, 0, 1};
    QTest::newRow("just short of a notch") << QList<int>{40, 40, 39} << false << QList<int>{0, 0, 0};
    QTest::newRow("the rest carries over") << QList<int>{100, 100, 100} << false << QList<int>{0, 1, 1};
    QTest::newRow("small parts down")
        << QList<int>{-15, -15, -15, -15, -15, -15, -15, -15} << false << QList<int>{0, 0, 0, 0, 0, 0, 0, -1};
    QTest::newRow("turning back drops the part gathered")
        << QList<int>{100, -30, -90} << false << QList<int>{0, 0, -1};
    QTest::newRow("turning back after a notch")
        << QList<int>{150, -100, -20} << false << QList<int>{1, 0, -1};
    QTest::newRow("a horizontal turn adds nothing")
        << QList<int>{0, 60, 0, 60} << false << QList<int>{0, 0, 0, 1};
    QTest::newRow("inverted: away from the user is the other sign")
        << QList<int>{-120, 120} << true << QList<int>{1, -1};
    QTest::newRow("the largest turns")
        << QList<int>{std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()} << true
        << QList<int>{-(std::numeric_limits<qint32>::max() / 120), std::numeric_limits<qint32>::min() / -120};
}

void OpacityChangeTest::wheelNotches()
{
    QFETCH(QList<int>, eighths);
    QFETCH(bool, inverted);
    QFETCH(QList<int>, notches);
    WheelNotches wheel;
    QList<int> got;
    for (const int turn : eighths)
        got.append(wheel.add(turn, inverted));
    QCOMPARE(got, notches);
}

// --- The wheel on a poster ---------------------------------------------------------

void OpacityChangeTest::posterWheel_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<QList<int>>("eighths");
    QTest::addColumn<QList<int>>("modifiers"); // for each turn: 1 Shift, 2 Ctrl, 4 Alt
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<int>("after"); // the opacity that translucency shows afterwards

    using L = QList<int>;
    QTest::newRow("Ctrl, a notch up") << 128 << true << L{120} << L{2} << false << 140;
    QTest::newRow("Ctrl, a notch down") << 128 << true << L{-120} << L{2} << false << 115;
    QTest::newRow("Ctrl, two notches up, one by one")
        << 128 << true << L{120, 120} << L{2, 2} << false << 153;
    QTest::newRow("Ctrl, up and down again") << 128 << true << L{120, -120} << L{2, 2} << false << 127;
    QTest::newRow("no modifier") << 128 << true << L{120} << L{0} << false << 128;
    QTest::newRow("Shift") << 128 << true << L{120} << L{1} << false << 128;
    QTest::newRow("Alt") << 128 << true << L{-120} << L{4} << false << 128;
    QTest::newRow("Ctrl+Shift") << 128 << true << L{120} << L{3} << false << 128;
    QTest::newRow("Ctrl on an opaque poster: the opacity it comes back with is unchanged")
        << 128 << false << L{-120, -120} << L{2, 2} << false << 128;
    QTest::newRow("small parts gather to a notch")
        << 128 << true << L{40, 40, 40} << L{2, 2, 2} << false << 140;
    QTest::newRow("small parts short of a notch")
        << 128 << true << L{40, 40, 39} << L{2, 2, 2} << false << 128;
    QTest::newRow("a touchpad's sixteen parts of 15: two notches down")
        << 128 << true << L(8, -15) + L(8, -15) << L(16, 2) << false << 102;
    QTest::newRow("parts without Ctrl are not gathered")
        << 128 << true << L{100, 60} << L{0, 2} << false << 128;
    QTest::newRow("inverted: the wheel turned away from the user")
        << 128 << true << L{-120} << L{2} << true << 140;
    QTest::newRow("at 100 % up") << 255 << true << L{120} << L{2} << false << 255;
    QTest::newRow("at 10 % down") << 26 << true << L{-120} << L{2} << false << 26;
    QTest::newRow("98 % up to the top") << 250 << true << L{120, 120} << L{2, 2} << false << 255;
}

void OpacityChangeTest::posterWheel()
{
    QFETCH(int, opacity);
    QFETCH(bool, translucent);
    QFETCH(QList<int>, eighths);
    QFETCH(QList<int>, modifiers);
    QFETCH(bool, inverted);
    QFETCH(int, after);
    QCOMPARE(eighths.size(), modifiers.size());
    TestEnv env;
    env.seed({QStringLiteral("Setting/BlendFunction0=%1").arg(opacity)});
    PosterWindow *poster = env.start().openPoster(0);
    if (!translucent)
        poster->toggleTranslucency();

    for (qsizetype i = 0; i < eighths.size(); ++i)
        turnWheel(&poster->pictureView(), eighths[i], modifiersFromCode(modifiers[i]), inverted);

    if (!translucent) {
        QCOMPARE(int(env.windows.state(poster).opacity), 255);
        poster->toggleTranslucency();
    }
    QCOMPARE(int(poster->opacity()), after);
    QCOMPARE(int(env.windows.state(poster).opacity), after);
    QVERIFY(env.prompts.messages.isEmpty());
}

// --- The notice without a compositor ------------------------------------------------

void OpacityChangeTest::compositorNotice_data()
{
    QTest::addColumn<Change>("first");
    QTest::addColumn<bool>("compositor");
    const std::pair<const char *, Change> changes[] = {{"Ctrl and the wheel", Change::Wheel},
                                                       {"the dialog's OK", Change::DialogOk},
                                                       {"the dialog's live slider", Change::LiveSlider},
                                                       {"translucency turned on", Change::TranslucencyOn}};
    for (const auto &[name, how] : changes) {
        QTest::addRow("%s, no compositor", name) << how << false;
        QTest::addRow("%s, a compositor", name) << how << true;
    }
}

// Without a compositor, the user's first opacity change is followed by a
// notice that it does not show: once per run, after the poster has the new
// opacity, in a message box and on stderr. Start-up, the dialog's Cancel and
// switching translucency off do not count as such a change.
void OpacityChangeTest::compositorNotice()
{
    QFETCH(Change, first);
    QFETCH(bool, compositor);
    const int expected = compositor ? 0 : 1;
    TestEnv env;
    env.windows.compositor = compositor;
    env.seed({QStringLiteral("Setting/PosterCount=2"), QStringLiteral("Setting/BlendFunction0=128"),
              QStringLiteral("Setting/BlendFunction1=128")});
    StderrCapture stderrText;
    PosterTable &table = env.start();
    PosterWindow *poster = table.openPoster(0);
    PosterWindow *other = table.openPoster(1);
    TransparencyDialog &dialog = table.transparencyDialog();
    choose(other, "mnuSetting");
    sliderOf(dialog)->triggerAction(QAbstractSlider::SliderPageStepSub);
    dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    choose(other, "mnuUseBlend"); // off
    QCOMPARE(int(env.windows.state(other).opacity), 255);
    QVERIFY(env.prompts.messages.isEmpty());

    // The box comes once the poster shows the opacity.
    int shownAtNotice = -1;
    env.prompts.onMessage = [&] { shownAtNotice = env.windows.state(poster).opacity; };
    change(poster, first, dialog);
    QCOMPARE(notices(env.prompts), expected);
    QCOMPARE(env.prompts.messages.size(), expected);
    if (expected)
        QCOMPARE(shownAtNotice, int(env.windows.state(poster).opacity));
    dialog.close();

    // No later change, on either poster, shows the notice again.
    for (PosterWindow *p : {poster, table.openPoster(1)}) {
        for (const Change how :
             {Change::Wheel, Change::DialogOk, Change::LiveSlider, Change::TranslucencyOn}) {
            change(p, how, dialog);
            dialog.close();
        }
    }
    QCOMPARE(notices(env.prompts), expected);
    QCOMPARE(env.prompts.messages.size(), expected);
    QCOMPARE(stderrText.text().count(QLatin1String(NoticeLine)), expected);
}

// A message box that opened while a button is held on the slider would
// steal the button's release from it, so the notice waits until the slider
// has received the release.
void OpacityChangeTest::noticeWaitsForTheButtonsRelease_data()
{
    QTest::addColumn<bool>("onHandle");
    QTest::addColumn<int>("percent"); // where the slider ends
    QTest::newRow("the handle dragged") << true << 30;
    // One page down; if the slider kept paging by itself it would reach 0.
    QTest::newRow("the groove pressed beside the handle") << false << 45;
}

void OpacityChangeTest::noticeWaitsForTheButtonsRelease()
{
    QFETCH(bool, onHandle);
    QFETCH(int, percent);
    TestEnv env;
    env.windows.compositor = false;
    env.seed({QStringLiteral("Setting/BlendFunction0=128")});
    PosterTable &table = env.start();
    PosterWindow *poster = table.openPoster(0);
    choose(poster, "mnuSetting");
    TransparencyDialog &dialog = table.transparencyDialog();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QCheckBox *>(QStringLiteral("ChkRealTimeBlend"))->setChecked(true);
    QSlider *slider = sliderOf(dialog);
    bool heldAtNotice = true;
    env.prompts.onMessage = [&] {
        heldAtNotice = slider->isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton;
    };

    // Through the window, as the window system delivers the buttons.
    const QRect handle = handleRect(*slider);
    QWindow *window = dialog.windowHandle();
    const auto inWindow = [&](QPoint p) { return slider->mapTo(&dialog, p); };
    const QPoint at = onHandle ? handle.center() : QPoint(handle.left() - 10, handle.center().y());
    QVERIFY(at.x() > 0);
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(at));
    QPoint to = at;
    if (onHandle) {
        // Drag to where the handle's centre is at 30 %.
        to = at - QPoint(handle.center().x() - handleRect(*slider, percent).center().x(), 0);
        QTest::mouseMove(window, inWindow(to));
    }
    QCOMPARE(slider->sliderPosition(), percent);
    QCOMPARE(int(env.windows.state(poster).opacity), int(opacityFromPercent(percent)));
    QCOMPARE(notices(env.prompts), 0);

    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(to));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(notices(env.prompts), 1);
    QVERIFY(!heldAtNotice);
    QCOMPARE(slider->value(), percent);
    QVERIFY(!slider->isSliderDown());
}

QTEST_MAIN(OpacityChangeTest)
#include "tst_opacitychange.moc"
