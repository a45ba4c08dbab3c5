#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRegion>

#include <functional>
#include <memory>

class QUrl;
class QWidget;

namespace qv
{

// Extended window styles a poster uses: layered (drawn with one constant
// opacity) or none.
inline constexpr qint32 WS_EX_LAYERED = 0x80000;

// Where a window stands in the stacking order.
enum class Stacking {
    NotTopmost, // an ordinary window
    Topmost,    // above every ordinary window
    Bottom,     // below every other window
};

// How a poster's frame looks: none, or a thin fixed border without a title bar.
enum class BorderStyle { None, FixedSingle };

// The state the services keep for each window they touched.
struct WindowState {
    qint32 extendedStyle = 0;
    quint8 layeredAlpha = 255; // the opacity last set while the window was layered
    Stacking stacking = Stacking::NotTopmost;
    BorderStyle border = BorderStyle::None;
    QRegion region; // empty: the whole window
    bool hasRegion = false;
    int regionChanges = 0;

    bool layered() const { return extendedStyle & WS_EX_LAYERED; }
    // The opacity the user sees: the layered alpha while layered, else opaque.
    quint8 shownAlpha() const { return layered() ? layeredAlpha : quint8(255); }
};

// The window-system calls of the program. This class keeps the state of every
// window and is the whole implementation where there is no real window system
// (Qt's offscreen platform, used by the tests); a platform subclass adds the
// visible effect. Results are never tested by the callers.
class WindowServices : public QObject
{
    Q_OBJECT
public:
    WindowServices();
    ~WindowServices() override;

    // Prepares a new top-level window before it is first shown (taskbar and
    // pager hints and the like).
    virtual void prepareWindow(QWidget *window);
    // Replaces the whole extended style; returns the previous one.
    qint32 setExtendedStyle(QWidget *window, qint32 style);
    // Shows the window at alpha/255 opacity; no visible effect unless layered.
    bool setLayeredAlpha(QWidget *window, quint8 alpha);
    // Changes only the stacking state: no move, resize, unmap or activation.
    bool setStacking(QWidget *window, Stacking stacking);
    // The window shows and takes input only inside region (pixels, from the
    // window's top left corner); the services own it from now on.
    bool setRegion(QWidget *window, const QRegion &region);
    // Changes the frame of a shown window.
    void setBorderStyle(QWidget *window, BorderStyle style);
    // Where the window's own area stands on the screen, as the window system
    // knows it (Qt's cached geometry can lag behind the window manager), in
    // Qt's logical pixels: fractional where the window system's device pixel
    // is not a whole logical one (at a scale of 1.5, say).
    virtual QPointF windowPosition(const QWidget *window) const;
    // The same for many windows at once (one wait for all the answers).
    virtual QList<QPointF> windowPositions(const QList<const QWidget *> &windows) const;
    // Calls moved with the window's new place (logical pixels, as
    // windowPosition gives it) each time the window system says the window
    // moved: dragged by the user, placed or moved by the window manager or
    // by the program. A later call replaces the earlier one.
    void followMoves(QWidget *window, std::function<void(QPointF)> moved);
    // Lets the window manager move the window with the pointer until the
    // button is released. Call it from a button press; pressedAt is where the
    // button went down (screen coordinates), the spot that stays under the
    // pointer however late the press is handled.
    virtual bool startSystemMove(QWidget *window, QPoint pressedAt);
    // Runs then once the window has the keyboard focus, at once if it has it
    // (and always where there is no real window system). Nothing runs if the
    // window goes first.
    virtual void whenActive(QWidget *window, std::function<void()> then);
    // Brings the window to the front of its stacking layer, restoring it
    // first if it was minimised.
    virtual void bringToFront(QWidget *window);
    // Opens an address with the desktop's opener (never through a shell).
    // Without a real window system the address is only recorded.
    virtual bool openUrl(const QUrl &url);
    QUrl lastOpenedUrl() const;

    // The state as the services hold it (for tests and diagnostics).
    WindowState state(const QWidget *window) const;
    // Whether these services have a real window system behind them.
    virtual bool isReal() const { return false; }

protected:
    // The window system says the window now stands at logical (see followMoves).
    void reportMove(const QWidget *window, QPointF logical);
    // Without a real window system Qt's own moves are the window system's.
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void applyOpacity(QWidget *window, const WindowState &state);
    virtual void applyStacking(QWidget *window, const WindowState &state);
    virtual void applyRegion(QWidget *window, const WindowState &state);
    virtual void applyBorder(QWidget *window, const WindowState &state);

private:
    WindowState &track(QWidget *window);

    QHash<const QWidget *, WindowState> m_states;
    QHash<const QWidget *, std::function<void(QPointF)>> m_moveFollowers;
    QString m_lastOpenedUrl;
};

// The services for the platform the application runs on; the one place that
// chooses an implementation.
std::unique_ptr<WindowServices> createWindowServices();

} // namespace qv
