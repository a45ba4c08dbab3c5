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

// The program's icon in the desktop's system tray, with a menu for commands
// that concern every poster: a new poster, raise all, open a picture as a
// new poster, paste the clipboard's picture or capture a region of the
// screen as a new poster, bring back the poster closed last, hide or show
// every poster, the key list, the autostart entry, and quit. main() creates
// it next to the poster table.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // The menu's autostart item writes autostartEntry for programPath, or
    // removes it.
    TrayIcon(PosterTable &posters, Prompts &prompts, const QString &autostartEntry,
             const QString &programPath, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon in the desktop's tray, or in the next one to appear.
    // Shown while there is no tray, Qt's icon waits for one to announce
    // itself (a panel started after the program, or restarted) and is
    // embedded in each one. Without a tray, the posters' own menus offer
    // every command.
    void show();

    QMenu &menu() { return *m_menu; }
    // The open command: shows the open dialog, then opens the chosen
    // picture in a new poster.
    void openPicture();
    // The autostart item: writes the entry (on) or removes it, as
    // --autostart does; a failure is reported in a message box and on
    // stderr. The item then shows whether an entry exists.
    void setAutostart(bool on);

private:
    QAction *addItem(const char *name, const QString &caption);
    // Checks the autostart item when an entry exists, enables bringing back
    // a closed poster when there is one, and updates the hide item's caption
    // to what it does now.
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
