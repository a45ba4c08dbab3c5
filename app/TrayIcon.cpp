/*
 * Builds the tray icon's menu and turns its items into calls on the poster table, the prompts and
 * the autostart functions. The constructor creates every item and connects it, then attaches the
 * menu to an icon that stays hidden until show() is called. No poster or autostart state is cached
 * here: readAutostart() queries it afresh at construction, whenever the menu opens and after each
 * autostart change. The poster table and the prompts are held by reference, so both must outlive
 * this object.
 */
#include "app/TrayIcon.h"

#include "app/Autostart.h"
#include "app/PosterTable.h"
#include "core/Log.h"
#include "picture/PictureLoader.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"
#include "ui/OpenPictureRequest.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>

namespace qv
{

TrayIcon::TrayIcon(PosterTable &posters, Prompts &prompts, const QString &autostartEntry,
                   const QString &programPath, QObject *parent)
    : QObject(parent), m_posters(posters), m_prompts(prompts), m_autostartEntry(autostartEntry),
      m_programPath(programPath), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    connect(addItem("trayNewPoster", text::trayNewPoster()), &QAction::triggered, this,
            [this] { m_posters.newPoster(); });
    connect(addItem("trayRaiseAll", text::trayRaiseAll()), &QAction::triggered, this,
            [this] { m_posters.raiseAll(); });
    connect(addItem("trayOpenPicture", text::trayOpenPicture()), &QAction::triggered, this,
            &TrayIcon::openPicture);
    connect(addItem("trayPaste", text::trayPaste()), &QAction::triggered, this,
            [this] { m_posters.paste(); });
    connect(addItem("trayCapture", text::trayCapture()), &QAction::triggered, this,
            [this] { m_posters.capture(); });
    // This item and the hide and autostart items are kept in members because readAutostart()
    // updates them without a null check; all three must exist before its first call below.
    m_reopenItem = addItem("trayReopenClosed", text::trayReopenClosed());
    connect(m_reopenItem, &QAction::triggered, this, [this] { m_posters.reopenClosed(); });
    m_hideItem = addItem("trayHideAll", text::trayHideAll());
    connect(m_hideItem, &QAction::triggered, this, [this] { m_posters.toggleHidden(); });
    connect(addItem("trayKeyList", text::trayKeyList()), &QAction::triggered, this,
            [this] { m_posters.showKeyList(); });
    m_menu->addSeparator();
    m_autostartItem = addItem("trayAutostart", text::trayAutostart());
    m_autostartItem->setCheckable(true);
    // triggered comes from the user's activation and not from setChecked(), so readAutostart() can
    // set the check mark without writing or removing the entry.
    connect(m_autostartItem, &QAction::triggered, this, &TrayIcon::setAutostart);
    // Read again each time the menu opens: --autostart may have changed the
    // entry meanwhile.
    readAutostart();
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::readAutostart);
    m_menu->addSeparator();
    // Exit quits as every quit does, saving every poster.
    connect(addItem("trayExit", text::trayExit()), &QAction::triggered, this, [this] { m_posters.quit(); });

    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(loadArtwork(QStringLiteral(":/veilpane/icon-32.png"), "PNG")));
    icon.addPixmap(QPixmap::fromImage(loadArtwork(QStringLiteral(":/veilpane/icon.png"), "PNG")));
    m_icon = new QSystemTrayIcon(icon, this);
    m_icon->setToolTip(text::appTitle());
    // The icon does not take ownership of the menu; m_menu keeps it.
    m_icon->setContextMenu(m_menu.get());
}

TrayIcon::~TrayIcon()
{
    // Deleted here, while m_menu still exists. Left to the QObject parent, the icon would go only
    // after the members, and would outlive its menu.
    delete m_icon;
    m_icon = nullptr;
}

QAction *TrayIcon::addItem(const char *name, const QString &caption)
{
    QAction *item = m_menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

void TrayIcon::show()
{
    // Qt's headless platforms (used by the tests) never have a tray, and
    // Qt's tray icon would warn there that it cannot watch for one.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    m_icon->show();
}

void TrayIcon::openPicture()
{
    // When the dialog yields no picture, nothing is opened.
    if (const auto chosen = m_prompts.openFile(nullptr, openPictureRequest(m_posters.lastOpenedPicture())))
        m_posters.openAsNewPosters({*chosen});
}

void TrayIcon::readAutostart()
{
    m_autostartItem->setChecked(autostart::exists(m_autostartEntry));
    m_reopenItem->setEnabled(m_posters.hasClosedPosters());
    m_hideItem->setText(m_posters.isHidden() ? text::trayShowAll() : text::trayHideAll());
}

void TrayIcon::setAutostart(bool on)
{
    const autostart::Outcome outcome = autostart::set(on, m_autostartEntry, m_programPath);
    // Qt has already flipped the check mark by the time triggered arrives. If switching on fails
    // with no entry present, the item is checked at this point and this call unchecks it again.
    readAutostart();
    if (outcome.ok)
        return;
    qCWarning(lcProgram, "%s", qUtf8Printable(outcome.message));
    m_prompts.critical(
        nullptr, on ? text::autostartNotWritten(outcome.message) : text::autostartNotRemoved(outcome.message),
        text::autostartFailedTitle());
}

} // namespace qv
