#pragma once

#include "poster/PictureBox.h"
#include "poster/PosterMenu.h"
#include "winsvc/ScreenPlace.h"
#include "winsvc/Twips.h"

#include <QString>
#include <QWidget>

class mBase;

namespace qv
{
class Prompts;
class SettingsStore;
class WindowServices;
} // namespace qv

// One poster: a frameless window showing one picture at one constant opacity.
// Its members and handlers keep the names of the poster's design; the rules
// they follow live in poster/PosterRules.h and the services in winsvc/.
class frmPoster : public QWidget
{
    Q_OBJECT
public:
    explicit frmPoster(mBase &base);
    ~frmPoster() override;

    // Members, in declaration order.
    QString PictureFileName;   // path of the picture file; empty: the built-in picture
    qint16 MyWindowNunber = 0; // slot in the table, fixed for life
    qint16 MyPosterNunber = 0; // place among the open posters, from 0
    quint8 Zpos = 0;           // 0 on top, 1 on the desktop, 2 free

    // The constant opacity, 0 transparent to 255 opaque.
    quint8 Alpha() const { return m_alpha; }
    void setAlpha(quint8 vNewValue);

    // Loads PictureFileName, sizes the window to it and resets the shape.
    // Always returns 0; failures show their own message.
    qint32 OpenPicture();
    // Records a just-opened file in the recent list and refills the items.
    void SetRecentFile(const QString &FileName);

    // Shows the window, running its set-up first when it is not loaded.
    void Show();
    bool isLoaded() const { return m_loaded; }

    // Position and size in twips, as the window reports them.
    float Top() const;
    float Left() const;
    // Top and Left for the window standing at pixel (logical pixels, as the
    // window services report it), so that a caller can ask for many windows
    // at once. An unmoved window reports the twips it was given.
    float topAt(const QPointF &pixel) const;
    float leftAt(const QPointF &pixel) const;
    float Width() const;
    float Height() const;
    void setTop(float twips);
    void setLeft(float twips);
    void setWidth(float twips);
    void setHeight(float twips);
    qv::TwipsPerPixel twipsPerPixel() const { return m_tpp; }
    // Where the program holds the window to be, in logical pixels: the place
    // last given or the one the window system last reported.
    QRect placeInPixels() const;
    // A window of which less than a quarter lies on any of the screens is
    // moved by the least distance onto the nearest one's available area
    // (at set-up, and when a screen goes away); one that lies mostly on a
    // screen stays exactly where it is.
    void keepOnScreen(const QList<qv::ScreenArea> &screens);

    qv::PosterMenu &menu() { return *m_menu; }
    qv::PictureBox &picture1() { return *m_picture1; }

    // Menu commands.
    void mnuOpen_Click();
    void mnuNewPoster_Click();
    void mnuRecent_Click(int Index);
    void mnuRecentDel_Click();
    void mnuUseBlend_Click();
    void mnuOnTop_Click();
    void mnuOnDesktop_Click();
    void mnuOnFree_Click();
    void mnuSetting_Click();
    void mnuAboutWeb_Click();
    void mnuAboutMail_Click();
    void mnuClosePoster_Click();
    void mnuExit_Click();
    // Applies the marked placement again and refreshes the window.
    void ReapplyPlacement();

    // Event handlers, with button and modifier codes (1 Shift, 2 Ctrl, 4 Alt).
    void Form_Load();
    void Form_Activate();
    void Form_MouseDown(int Button, int Shift, float X, float Y);
    void Form_MouseMove(int Button, int Shift, float X, float Y);
    // UnloadMode: 0 the user or window manager, 1 the program, 2 the session
    // ends, 3 the system closes the program.
    void Form_QueryUnload(int &Cancel, int UnloadMode);
    void Picture1_MouseDown(int Button, int Shift, float X, float Y);
    void Picture1_MouseMove(int Button, int Shift, float X, float Y);
    void Picture1_KeyDown(int KeyCode, int Shift);
    void Picture1_DragOver(int &Effect, int Button, int Shift, float X, float Y, int State);

    // Closes the window as the program does (the close request's reason 1).
    void closeByProgram();

protected:
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // OpenPicture's work; true when the picture opened.
    bool showPictureFile();
    void dispatch(const QString &item, int index);
    void applyPlacementCommand(const QString &item, quint8 zpos);
    void refillRecentItems();
    void setFullWindowShape();
    void dragToMove(QPoint pressedAt);
    void placeWindow();
    // The window system says the window now stands at pixel (logical).
    void followMove(QPointF pixel);
    // Gives the window its normal state back if the window manager
    // iconified, maximised or made it full-screen.
    void restoreNormalState();

    mBase &m_base;
    qv::WindowServices &m_services;
    qv::SettingsStore &m_store;
    qv::Prompts &m_prompts;
    qv::TwipsPerPixel m_tpp;
    qv::PosterMenu *m_menu = nullptr;
    qv::PictureBox *m_picture1 = nullptr;
    quint8 m_alpha = 0;
    quint8 SavedAlpha = 0;
    bool m_loaded = false;
    bool m_closingByProgram = false;
    QPoint m_pressedAt; // the last press on the window's own area
    float m_left = 105, m_top = 105, m_width = 4800, m_height = 3600;
};
