#pragma once

#include <QObject>
#include <QString>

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
// opened as a new poster, the clipboard's picture or a region of the screen
// pasted as a new poster, the poster closed last brought back, every poster
// hidden or shown again, the list of keys, the autostart entry, and the quit.
// Made by main beside the table.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // The menu's autostart item writes autostartEntry for programPath, or
    // removes it.
    TrayIcon(PosterTable &posters, Prompts &prompts, const QString &autostartEntry,
             const QString &programPath, QObject *parent = nullptr);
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
    // The autostart item: writes the entry (on) or removes it, as
    // --autostart does; a failure is said in a message box and on stderr.
    // The item then shows whether an entry is there.
    void setAutostart(bool on);

private:
    QAction *addItem(const char *name, const QString &caption);
    // Checks the autostart item when an entry is there, offers to bring back
    // a closed poster when there is one, and names the hide item for what it
    // does now.
    void readAutostart();

    PosterTable &m_posters;
    Prompts &m_prompts;
    const QString m_autostartEntry;
    const QString m_programPath;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_autostartItem = nullptr;
    QAction *m_reopenItem = nullptr;
    QAction *m_hideItem = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace qv
