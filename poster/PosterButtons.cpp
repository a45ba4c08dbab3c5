// Pointer buttons, the context menu's commands and the about items.
#include "poster/frmPoster.h"

#include "Version.h"
#include "app/mBase.h"
#include "dialog/frmSetBlendLevel.h"
#include "poster/PosterRules.h"
#include "resources/UiText.h"
#include "winsvc/Prompts.h"
#include "winsvc/WindowServices.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QUrl>

using namespace qv;

namespace
{
// The commands of the menu items, by item name.
struct Command {
    const char *item;
    void (frmPoster::*run)();
};

// Each name must equal the item string given to dispatch() exactly, including case; an item
// without a row here does nothing when chosen. Recent files have no row, since their index alone
// selects them.
constexpr Command Commands[] = {
    {"mnuOpen", &frmPoster::mnuOpen_Click},
    {"mnuNewPoster", &frmPoster::mnuNewPoster_Click},
    {"mnuRecentDel", &frmPoster::mnuRecentDel_Click},
    {"mnuUseBlend", &frmPoster::mnuUseBlend_Click},
    {"mnuOnTop", &frmPoster::mnuOnTop_Click},
    {"mnuOnDesktop", &frmPoster::mnuOnDesktop_Click},
    {"mnuOnFree", &frmPoster::mnuOnFree_Click},
    {"mnuSetting", &frmPoster::mnuSetting_Click},
    {"mnuAboutWeb", &frmPoster::mnuAboutWeb_Click},
    {"mnuAboutMail", &frmPoster::mnuAboutMail_Click},
    {"mnuClosePoster", &frmPoster::mnuClosePoster_Click},
    {"mnuExit", &frmPoster::mnuExit_Click},
};
} // namespace

// A positive index means a place in the recent list and wins over the name; with index 0 the name
// is looked up in Commands, so ("mnuOpen", 0) runs mnuOpen_Click().
void frmPoster::dispatch(const QString &item, int index)
{
    if (index > 0) {
        mnuRecent_Click(index);
        return;
    }
    for (const Command &command : Commands) {
        if (item == QLatin1String(command.item)) {
            (this->*command.run)();
            // Nothing of this object is used after the command has run, since it may have closed
            // the window.
            return;
        }
    }
    // The about texts have no command.
}

void frmPoster::dragToMove(QPoint pressedAt)
{
    m_services.startSystemMove(this, pressedAt);
}

// A press that pictureButtonPasses() turns down, judged by the modifiers and the translucency
// mark, neither moves the window nor opens the menu.
void frmPoster::Picture1_MouseDown(int Button, int Shift, float, float)
{
    if (!rules::pictureButtonPasses(Shift, m_menu->isMarked(QStringLiteral("mnuUseBlend"))))
        return;
    switch (Button) {
    case rules::LeftButton:
        dragToMove(m_picture1->pressedAt());
        break;
    case rules::RightButton: {
        // Both about texts are rebuilt at each right press, before the wait for activation, so
        // they show the values at the press.
        m_menu->item(QStringLiteral("mnuAboutPosterCnt"))
            ->setText(text::posterCountCaption() + QString::number(m_base.ShownCount));
        m_menu->item(QStringLiteral("mnuAboutPosterNo"))
            ->setText(text::posterNumberCaption() + QString::number(MyPosterNunber));
        // The chosen command may close this window: nothing here touches it
        // after the menu has closed.
        // The recent list is shared by every window: the items show it as it
        // is when the menu opens.
        m_services.whenActive(this, [this, at = QCursor::pos()] {
            refillRecentItems();
            // The place was captured at the press, so the menu opens there even if the pointer has
            // moved on while the window became active.
            m_prompts.popup(m_menu->root(), at);
        });
        break;
    }
    default:
        break;
    }
}

void frmPoster::Form_MouseDown(int Button, int, float, float)
{
    // A bit test, unlike the switch for the picture: other bits set beside the left button's do
    // not stop the move.
    if (Button & rules::LeftButton)
        dragToMove(m_pressedAt);
}

void frmPoster::Form_Activate()
{
    ReapplyPlacement();
    // Until the first activation the item keeps the text it was built with. Numbers 2, 0 and 5
    // would give "Version 2.0 Revision 5".
    m_menu->item(QStringLiteral("mnuAboutVersion"))
        ->setText(QStringLiteral("Quillmere Veilpane Version %1.%2 Revision %3")
                      .arg(version::Major)
                      .arg(version::Minor)
                      .arg(version::Revision));
}

void frmPoster::mnuAboutWeb_Click()
{
    m_services.openUrl(QUrl(QString::fromUtf8(version::WebUrl)));
}

void frmPoster::mnuAboutMail_Click()
{
    m_services.openUrl(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(version::MailAddress)));
}

void frmPoster::mnuSetting_Click()
{
    frmSetBlendLevel &dialog = m_base.BlendDialog();
    // Set before Show(), so that the dialog has its target when it appears. This is the number
    // ClosePoster() takes too, not the MyPosterNunber shown in the menu.
    dialog.Target = MyWindowNunber;
    dialog.Show();
}

void frmPoster::mnuNewPoster_Click()
{
    m_base.NewPoster();
}
void frmPoster::mnuClosePoster_Click()
{
    m_base.ClosePoster(MyWindowNunber);
}
void frmPoster::mnuExit_Click()
{
    m_base.SaveAndQuit();
}
