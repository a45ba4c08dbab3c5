// The poster window: construction, set-up and restore, geometry in twips and
// the window's own events.
#include "poster/frmPoster.h"

#include "app/mBase.h"
#include "poster/PictureLoader.h"
#include "poster/PosterRules.h"
#include "resources/UiText.h"
#include "settings/SettingsLayout.h"
#include "settings/SettingsStore.h"
#include "winsvc/Prompts.h"
#include "winsvc/WindowServices.h"
#include "winsvc/mLayeredWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

using namespace qv;

namespace
{
// The window states a poster does not keep.
constexpr Qt::WindowStates AbnormalStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// Decoded once and shared by every poster that shows it.
const QImage &builtInPicture()
{
    static const QImage picture =
        loadArtwork(QStringLiteral(":/veilpane/poster.jpg"), "JPEG").convertToFormat(QImage::Format_RGB32);
    return picture;
}

// One small size: every poster window sends its icon to the X server.
const QIcon &posterIcon()
{
    static const QIcon icon(QPixmap::fromImage(loadArtwork(QStringLiteral(":/veilpane/icon-32.png"), "PNG")));
    return icon;
}
} // namespace

frmPoster::frmPoster(mBase &base)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_base(base), m_services(base.services()),
      m_store(base.store()), m_prompts(base.prompts()), m_tpp(screenTwipsPerPixel())
{
    setObjectName(QStringLiteral("frmPoster"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text::appTitle());
    setWindowIcon(posterIcon());
    setMouseTracking(true);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    m_picture1 = new PictureBox(this);
    m_picture1->move(0, 0);
    m_picture1->setPicture(builtInPicture());
    connect(m_picture1, &PictureBox::mouseDown, this, &frmPoster::Picture1_MouseDown);
    connect(m_picture1, &PictureBox::mouseMove, this, &frmPoster::Picture1_MouseMove);
    connect(m_picture1, &PictureBox::keyDown, this, &frmPoster::Picture1_KeyDown);
    connect(m_picture1, &PictureBox::dragOver, this,
            [this](int *effect, int button, int shift, float x, float y, int state) {
                Picture1_DragOver(*effect, button, shift, x, y, state);
            });
    setFocusProxy(m_picture1);

    m_menu = new PosterMenu(this);
    connect(m_menu, &PosterMenu::chosen, this, &frmPoster::dispatch);

    // The program's idea of the window's place follows every move the
    // window system reports, so that a resize keeps the place the user gave.
    m_services.followMoves(this, [this](QPointF at) { followMove(at); });
    // Once the screens have changed (a screen gone, the windows on it left
    // where no screen shows them), every loaded poster is kept within reach.
    connect(
        qGuiApp, &QGuiApplication::screenRemoved, this,
        [this] {
            if (m_loaded)
                keepOnScreen(currentScreens());
        },
        Qt::QueuedConnection);

    placeWindow();
}

frmPoster::~frmPoster() = default;

void frmPoster::Show()
{
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
        return;
    }
    show();
    raise();
}

void frmPoster::Form_Load()
{
    using layout::PosterKey;
    const QString section = layout::settingSection();
    auto stored = [&](PosterKey key) {
        return m_store.read(section, layout::posterKey(key, MyWindowNunber), layout::posterDefault(key));
    };

    // 1. Stay hidden while restoring.
    hide();
    // 2. The numbers the counters hold before they rise for this window.
    MyPosterNunber = m_base.ShownCount;
    MyWindowNunber = m_base.WindowCount;
    // 3. Layered, at 235, before any setting is read.
    mLayeredWindow::MakeLayered(m_services, this);
    m_services.setLayeredAlpha(this, 235);
    // 4. The stored opacity; a value that does not convert counts as absent.
    setAlpha(layout::toAlpha(stored(PosterKey::BlendFunction)).value_or(235));
    // 5. Almost invisible posters are raised to 10 %.
    if (static_cast<double>(Alpha()) <= 5.1) {
        m_prompts.critical(this, text::lowAlpha(), text::appTitle());
        setAlpha(toIntegerClamped<quint8>(25.5));
    }
    // 6, 7. The picture; a missing or empty file leaves the built-in one.
    PictureFileName = stored(PosterKey::LastPicture);
    if (!PictureFileName.isEmpty()) {
        const auto length = fileLength(PictureFileName);
        if (length && *length != 0)
            OpenPicture();
    }
    // 8, 9. Position.
    setTop(layout::toSingle(stored(PosterKey::Top)).value_or(10.0f));
    setLeft(layout::toSingle(stored(PosterKey::Left)).value_or(10.0f));
    // A stored place out of the user's reach is brought onto a screen.
    keepOnScreen(currentScreens());
    // The native window is made here, where it already has its place and
    // size: moving it later would cost a round trip to the window manager.
    m_services.prepareWindow(this);
    // 10, 11. Placement: desktop, free, top, tested in this order.
    Zpos = layout::toByte(stored(PosterKey::ZPosition)).value_or(2);
    if (Zpos == 1)
        mnuOnDesktop_Click();
    else if (Zpos == 2)
        mnuOnFree_Click();
    else if (Zpos == 0)
        mnuOnTop_Click();
    // 12. Recent-file items.
    refillRecentItems();
    // 13, 14.
    show();
    ReapplyPlacement();
}

// --- Geometry in twips -----------------------------------------------------

void frmPoster::placeWindow()
{
    setGeometry(twipsToPixels(m_left, m_tpp.x), twipsToPixels(m_top, m_tpp.y),
                twipsToPixels(m_width, m_tpp.x), twipsToPixels(m_height, m_tpp.y));
}

// Positions are those of the window's own area, as the window system has it:
// the window manager's frame never enters them.
float frmPoster::Top() const
{
    return topAt(m_services.windowPosition(this));
}
float frmPoster::Left() const
{
    return leftAt(m_services.windowPosition(this));
}
float frmPoster::topAt(const QPointF &pixel) const
{
    return reportedTwips(m_top, pixel.y(), m_tpp.y, devicePixelRatio());
}
float frmPoster::leftAt(const QPointF &pixel) const
{
    return reportedTwips(m_left, pixel.x(), m_tpp.x, devicePixelRatio());
}
float frmPoster::Width() const
{
    return reportedTwips(m_width, width(), m_tpp.x);
}
float frmPoster::Height() const
{
    return reportedTwips(m_height, height(), m_tpp.y);
}

void frmPoster::followMove(QPointF pixel)
{
    m_left = leftAt(pixel);
    m_top = topAt(pixel);
}

QRect frmPoster::placeInPixels() const
{
    return {QPoint(twipsToPixels(m_left, m_tpp.x), twipsToPixels(m_top, m_tpp.y)), size()};
}

void frmPoster::keepOnScreen(const QList<ScreenArea> &screens)
{
    const QRect place = placeInPixels();
    const QPoint to = keptOnScreen(place, screens);
    if (to == place.topLeft())
        return;
    m_left = static_cast<float>(to.x() * m_tpp.x);
    m_top = static_cast<float>(to.y() * m_tpp.y);
    placeWindow();
}

void frmPoster::setTop(float twips)
{
    m_left = Left();
    m_top = twips;
    placeWindow();
}

void frmPoster::setLeft(float twips)
{
    m_top = Top();
    m_left = twips;
    placeWindow();
}

void frmPoster::setWidth(float twips)
{
    m_height = Height();
    m_width = twips;
    placeWindow();
}

void frmPoster::setHeight(float twips)
{
    m_width = Width();
    m_height = twips;
    placeWindow();
}

// --- The window's own events -----------------------------------------------

void frmPoster::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    // A poster has no taskbar entry to bring it back, and keeps the size of
    // its picture at the place the user gave it: the window manager is asked
    // neither to iconify nor to maximise it, and one iconified, maximised or
    // made full-screen anyway comes back (from the event loop, once Qt has
    // taken in the new state).
    if (event->type() == QEvent::WindowStateChange && (windowState() & AbnormalStates))
        QTimer::singleShot(0, this, &frmPoster::restoreNormalState);
}

void frmPoster::restoreNormalState()
{
    if (!(windowState() & AbnormalStates) || !isVisible())
        return;
    // Un-maximised, the window manager puts the window back where it stood.
    setWindowState(windowState() & ~AbnormalStates);
    ReapplyPlacement();
}

void frmPoster::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    ReapplyPlacement();
}

void frmPoster::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_loaded)
        ReapplyPlacement();
}

void frmPoster::mousePressEvent(QMouseEvent *event)
{
    m_pressedAt = event->globalPosition().toPoint();
    Form_MouseDown(rules::buttonCode(event->button()), rules::shiftState(event->modifiers()),
                   float(event->position().x()), float(event->position().y()));
}

// Widgets get the second press of a double click only as a double click:
// it is a press like any other.
void frmPoster::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void frmPoster::mouseReleaseEvent(QMouseEvent *event)
{
    // A click on the window's own area.
    if (rect().contains(event->position().toPoint()))
        ReapplyPlacement();
}

void frmPoster::mouseMoveEvent(QMouseEvent *event)
{
    Form_MouseMove(0, rules::shiftState(event->modifiers()), float(event->position().x()),
                   float(event->position().y()));
}

void frmPoster::closeByProgram()
{
    m_closingByProgram = true;
    close();
}

void frmPoster::closeEvent(QCloseEvent *event)
{
    int cancel = 0;
    Form_QueryUnload(cancel, m_closingByProgram ? 1 : 0);
    event->setAccepted(cancel == 0);
}

void frmPoster::Form_QueryUnload(int &Cancel, int UnloadMode)
{
    Cancel = 0;
    switch (UnloadMode) {
    case 0:
        // Closed by the user through the window manager: the same as the
        // close command, so the table keeps counting right.
        m_base.ClosePoster(MyWindowNunber);
        break;
    case 2:
    case 3:
        m_base.SaveAndQuit(mBase::QuitBy::System);
        break;
    default:
        break;
    }
}
