#include "app/TrayIcon.h"

#include "app/PosterTable.h"
#include "picture/PictureLoader.h"
#include "poster/PosterWindow.h"
#include "resources/UiText.h"
#include "ui/OpenPictureRequest.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace qv
{

TrayIcon::TrayIcon(PosterTable &posters, Prompts &prompts, QObject *parent)
    : QObject(parent), m_posters(posters), m_prompts(prompts), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    connect(addItem("trayNewPoster", text::trayNewPoster()), &QAction::triggered, this,
            [this] { m_posters.newPoster(); });
    connect(addItem("trayRaiseAll", text::trayRaiseAll()), &QAction::triggered, this,
            [this] { m_posters.raiseAll(); });
    connect(addItem("trayOpenPicture", text::trayOpenPicture()), &QAction::triggered, this,
            &TrayIcon::openPicture);
    m_menu->addSeparator();
    // The exit command's quit: every poster saved.
    connect(addItem("trayExit", text::trayExit()), &QAction::triggered, this, [this] { m_posters.quit(); });

    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(loadArtwork(QStringLiteral(":/veilpane/icon-32.png"), "PNG")));
    icon.addPixmap(QPixmap::fromImage(loadArtwork(QStringLiteral(":/veilpane/icon.png"), "PNG")));
    m_icon = new QSystemTrayIcon(icon, this);
    m_icon->setToolTip(text::appTitle());
    m_icon->setContextMenu(m_menu.get());
}

TrayIcon::~TrayIcon()
{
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
    m_icon->show();
}

void TrayIcon::openPicture()
{
    if (const auto chosen = m_prompts.openFile(nullptr, openPictureRequest(m_posters.lastOpenedPicture())))
        m_posters.openAsNewPosters({*chosen});
}

} // namespace qv
