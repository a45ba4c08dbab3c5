#pragma once

#include "poster/PictureLoader.h"

#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class frmPoster;
class frmSetBlendLevel;

namespace qv
{
class Prompts;
class SettingsStore;
class WindowServices;
} // namespace qv

// The poster set: the table of poster windows with its counters, start-up,
// new posters, closing one poster and saving everything at quit.
class mBase
{
public:
    static constexpr int TableSize = 256;
    // The new-poster command refuses once this many windows were created.
    static constexpr int NewPosterLimit = 255;

    mBase(qv::WindowServices &services, qv::SettingsStore &store, qv::Prompts &prompts);
    ~mBase();
    mBase(const mBase &) = delete;
    mBase &operator=(const mBase &) = delete;

    // Start-up: one poster window per poster the last quit saved.
    void Main();
    // The new-poster command.
    void NewPoster();
    // Closes the open poster with window number w and renumbers the later ones.
    void ClosePoster(qint16 w);
    // Who ends the program: the user (a command, the last poster's close)
    // or the system (a signal, the session's end), which must not wait for
    // a click.
    enum class QuitBy { User, System };
    // Saves every open poster, closes it and ends the program. A save that
    // fails is said on stderr and, when the user quit, in a message box; the
    // program then ends with status 1.
    void SaveAndQuit(QuitBy by = QuitBy::User);
    // The desktop is closing the program (reason 2: the session ends; 3: the
    // system closes it): the first open poster's close request quits. During
    // a quit (a failure message waiting for its click) it ends at once.
    void closeRequestedBySystem(int reason);
    // Brings every open poster to the front (a second start asked for it).
    void raiseAll();
    // Writes every open poster to the store from the program's own state,
    // without any window call, once per run; for when the connection to the
    // window system is already gone.
    void saveWithoutWindows();

    // Window w was closed in this run (a whole entry of ClosedList).
    bool isClosed(qint16 w) const;
    // The open poster with window number w, or null.
    frmPoster *openPoster(qint16 w) const;

    // The single transparency dialog, made when first used.
    frmSetBlendLevel &BlendDialog();

    // What "end the program at once with this status" does; tests replace it.
    void setEndProgram(std::function<void(int)> end) { m_endProgram = std::move(end); }
    bool hasQuit() const { return m_quit; }

    qv::WindowServices &services() const { return m_services; }
    qv::SettingsStore &store() const { return m_store; }
    qv::Prompts &prompts() const { return m_prompts; }
    // How large a picture the posters open: this machine's limits, unless
    // tests set others.
    const qv::PictureLimits &pictureLimits() const { return m_pictureLimits; }
    void setPictureLimits(const qv::PictureLimits &limits) { m_pictureLimits = limits; }

    // The table and its counters.
    std::array<QPointer<frmPoster>, TableSize> Posters{};
    qint16 WindowCount = 0;
    qint16 ShownCount = 0;
    QString ClosedList;

private:
    void createPoster();
    // True when the store took every poster.
    bool writeStore(bool closeWindows);
    void endProgram();
    void finishPendingQuit();

    qv::WindowServices &m_services;
    qv::SettingsStore &m_store;
    qv::Prompts &m_prompts;
    std::unique_ptr<frmSetBlendLevel> m_blendDialog;
    std::vector<QPointer<frmPoster>> m_closedAtQuit;
    std::function<void(int)> m_endProgram;
    qv::PictureLimits m_pictureLimits = qv::PictureLimits::forThisMachine();
    int m_creating = 0;
    bool m_quitPending = false;
    QuitBy m_pendingQuitBy = QuitBy::User;
    bool m_quit = false;
    bool m_saveFailed = false;
    bool m_tellingUser = false; // the quit's failure message is open
};
