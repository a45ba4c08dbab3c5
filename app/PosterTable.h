#pragma once

#include "app/ClosedPosters.h"
#include "core/MemoryBudget.h"
#include "picture/PictureCache.h"
#include "picture/PictureFolder.h"
#include "picture/PictureLoader.h"
#include "platform/SpareDescriptors.h"
#include "poster/PosterOwner.h"
#include "settings/PosterRecord.h"
#include "settings/StoreLayout.h"
#include "ui/CompositorNotice.h"

#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace qv
{

class PosterWindow;
class Prompts;
class RegionCapture;
class SettingsStore;
class KeyListWindow;
class TransparencyDialog;
class WindowSystem;

// Every poster of the run, by window number: start-up from the store, new
// posters, closing one, and saving them all at the quit. The table owns its
// posters and the transparency dialog.
class PosterTable final : public PosterOwner
{
public:
    static constexpr int TableSize = store::MaxPosters;
    // The new-poster command refuses once this many windows were made.
    static constexpr int NewPosterLimit = TableSize - 1;

    PosterTable(WindowSystem &windowSystem, SettingsStore &store, Prompts &prompts);
    ~PosterTable();
    PosterTable(const PosterTable &) = delete;
    PosterTable &operator=(const PosterTable &) = delete;

    // Start-up: one poster for each the last quit saved, then each picture
    // (an absolute path) in a new poster of its own, as openAsNewPosters().
    void restoreAll(const QStringList &pictures = {});

    void newPoster() override;
    // Opens each picture (an absolute path) in a new poster of its own, as
    // the open command would in a new poster: the window sized to the
    // picture, the picture in the recent list, or the message when it does
    // not open. The new posters come after every poster there is; once the
    // table is full, the rest are refused with one message. Pictures handed
    // over while posters are being set up (from a message box's loop) wait
    // until they are all in the table.
    void openAsNewPosters(const QStringList &paths);
    void closePoster(PosterWindow &poster) override;
    // Closes the open poster with that window number; the later ones move
    // up one poster number. It can be brought back (reopenClosed()).
    void closePoster(int windowNumber);

    // Opens the clipboard's picture in a new poster whose top left corner
    // is at the pointer: copied picture files as they are, picture data kept
    // as a file in the pictures folder (written while the poster shows it;
    // a write that fails closes the poster, saying why). A clipboard without
    // a picture is said.
    void paste() override;
    // Freezes the screens for the user to choose a region of them; the
    // region becomes a new poster standing exactly on it, its picture kept
    // as a paste's. Screens that cannot be read are said.
    void capture();
    // The capture under way, if any.
    RegionCapture *regionCapture() const { return m_capture.get(); }
    // Brings back the poster closed last in this run (at most the last
    // ClosedPosters::Most of them), as it was when it closed.
    void reopenClosed() override;
    bool hasClosedPosters() const { return !m_closed.isEmpty(); }
    // Where pasted and captured pictures are kept, for the posters of the
    // store at storePath; by default the user's (PictureFolder::defaultPath).
    void setPictureFolder(const QString &folder, const QString &storePath);
    PictureFolder &pictureFolder();
    void quit() override { saveAndQuit(QuitBy::User); }
    void editOpacity(PosterWindow &poster) override;
    int openPosterCount() const override { return m_openCount; }
    // Hides every open poster (unmapped, not closed), or shows them all
    // again where they were, in their stacking order. The store does not
    // change; a new poster, or the posters raised, shows them all first.
    void toggleHidden() override;
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }
    // The window that lists the keys and gestures, made when first shown.
    void showKeyList() override;
    KeyListWindow *keyList() const { return m_keyList.get(); }
    // The picture may take what is left of the budget across all posters
    // (MemoryBudget) beside what every poster holds now.
    PictureLimits pictureLimits(const PosterWindow &poster,
                                std::function<QSize(QSize)> windowSizeFor) override;

    // Who ends the program: the user (a command, the last poster's close)
    // or the system (a signal, the session's end), which must not wait for
    // a click.
    enum class QuitBy { User, System };
    // Saves every open poster and ends the program. A save that fails is
    // said on stderr and, when the user quit, in a message box; the program
    // then ends with status 1.
    void saveAndQuit(QuitBy by);
    // The system asks the program to end (a signal, the session's end). It
    // never waits for a click: while the quit's failure message is open, or
    // a message of the start-up, it ends at once. Before every stored
    // poster is in the table it ends without writing the store, which then
    // stays as the last quit wrote it.
    void quitBySystem();
    // Brings every open poster to the front (a second start asked for it).
    void raiseAll();
    // The quit has begun (or waits for the posters being set up): nothing
    // handed over now would open.
    bool isEnding() const { return m_quit || m_quitPending; }
    // Writes every open poster to the store from the program's own state,
    // without any window call, once per run; for when the connection to the
    // window system is already gone.
    void saveWithoutWindows();

    // How many windows were made in this run, closed ones included.
    int createdCount() const { return m_createdCount; }
    bool isClosed(int windowNumber) const;
    // The open poster with that window number, or null.
    PosterWindow *openPoster(int windowNumber) const;

    // The picture opened last, for the open dialog's folder; empty when none.
    QString lastOpenedPicture() const;

    // The transparency dialog, made when first used.
    TransparencyDialog &transparencyDialog();

    // What "end the program at once with this status" does; tests replace it.
    void setEndProgram(std::function<void(int)> end) { m_endProgram = std::move(end); }
    // Whether the system has asked the program to end. No event loop runs
    // while the posters are set up, so the table asks after each one.
    void setQuitRequested(std::function<bool()> requested) { m_quitRequested = std::move(requested); }
    // How large a picture the posters open: the memory their pictures may
    // take in all (0: this machine's budget, memoryBudgetOfThisMachine) and
    // the longest side, unless tests set others.
    void setPictureLimits(const PictureLimits &limits) { m_pictureLimits = limits; }

private:
    // The new poster, or null when the table is full: as the store keeps
    // its window number, or as state says, showing picture when given.
    PosterWindow *createPoster(const PosterState *state = nullptr, const QImage &picture = {});
    void closePoster(int windowNumber, bool canReopen);
    // Whether a new poster may be made now: not during the quit, nor while
    // a poster is being set up (it holds the next window number).
    bool takesNewPosters() const;
    // False, saying so, once the run has made all the posters it may.
    bool hasRoomForPoster();
    // The limits for a picture of a poster not made yet.
    PictureLimits newPictureLimits();
    // A pasted or captured picture in a new poster at topLeft (logical
    // pixels), then written to the pictures folder.
    void showNewPicture(const QImage &picture, const QByteArray &png, QPoint topLeft,
                        ownpictures::Origin origin);
    void pictureWritten(int windowNumber, const QImage &picture, const PictureFolder::Written &written);
    void endCapture();
    // For the quit: every write done, and what nothing names removed.
    void finishPictureWrites();
    void removeUnnamedPictures();
    void openWaitingPictures();
    // True when the store took every poster.
    bool writeStore();
    // Every open poster as the program has it.
    QList<std::pair<int, PosterRecord>> currentRecords() const;
    void endProgram();
    void finishPendingQuit();
    // Asks m_quitRequested, and quits when it says so; true if the program ends.
    bool quitIfRequested();
    // What a picture needs of the budget to show in poster at windowSize
    // (logical pixels), beside what every poster holds now.
    MemoryRoom pictureRoom(const MemoryBudget &budget, const PosterWindow *poster, QSize windowSize,
                           qint64 pictureBytes, const QImage &decoded) const;

    WindowSystem &m_windowSystem;
    SettingsStore &m_store;
    Prompts &m_prompts;
    CompositorNotice m_compositorNotice; // once in the run, for every poster and the dialog
    PictureCache m_pictures;
    PictureLimits m_pictureLimits;
    // Null: not made yet, or closed.
    std::array<PosterWindow *, TableSize> m_posters{};
    int m_createdCount = 0;
    int m_openCount = 0;
    std::unique_ptr<TransparencyDialog> m_dialog;
    ClosedPosters m_closed;
    std::unique_ptr<PictureFolder> m_pictureFolder;
    std::unique_ptr<RegionCapture> m_capture;
    std::unique_ptr<KeyListWindow> m_keyList;
    bool m_hidden = false;
    QList<int> m_hiddenOrder; // the hidden posters' window numbers, the lowest in the stacking first
    std::function<void(int)> m_endProgram;
    std::function<bool()> m_quitRequested;
    int m_creating = 0;
    bool m_restoring = false; // not every stored poster is in the table yet
    bool m_quitPending = false;
    bool m_quit = false;
    bool m_saveFailed = false;
    bool m_tellingUser = false;    // the quit's failure message is open
    QStringList m_waitingPictures; // to open as new posters
    bool m_openingPictures = false;
    // Twice what the store's write holds at most at once (its lock, and its
    // file, the new copy or the folder it syncs), held from the start: the
    // quit saves even when every other descriptor has been taken.
    static constexpr int SaveDescriptors = 4;
    SpareDescriptors m_saveDescriptors{SaveDescriptors};
};

} // namespace qv
