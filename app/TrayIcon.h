#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace qv
{

class PosterTable;
class Prompts;

// The program's icon in the desktop's system tray, with a menu for what
// concerns every poster: a new poster, every poster to the front, a picture
// opened as a new poster, and the quit. Made by main beside the table.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    TrayIcon(PosterTable &posters, Prompts &prompts, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon in the desktop's tray, or in the next one to appear:
    // shown while there is none, Qt's icon waits for a tray to announce
    // itself (a panel started after the program, or restarted) and is
    // embedded in each one. Without a tray the posters' own menus do
    // everything.
    void show();

    QMenu &menu() { return *m_menu; }
    // The open command: the open dialog, then the chosen picture in a new
    // poster.
    void openPicture();

private:
    QAction *addItem(const char *name, const QString &caption);

    PosterTable &m_posters;
    Prompts &m_prompts;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace qv
