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

// Every poster of the run, by window number. The table restores the posters
// from the store at start-up, makes new ones, closes them and saves them all
// at the quit. It owns its posters and the transparency dialog.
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

    // Start-up: one poster for each one the last quit saved, then each
    // picture (an absolute path) in a new poster, as openAsNewPosters().
    void restoreAll(const QStringList &pictures = {});

    void newPoster() override;
    // Opens each picture (an absolute path) in a new poster, as the open
    // command would: the window is sized to the picture and the picture is
    // added to the recent list, or a message says why it did not open. The
    // new posters come after the existing ones; once the table is full, the
    // rest are refused with a single message. Pictures handed over while
    // posters are being set up (from a message box's loop) wait until they
    // are all in the table.
    void openAsNewPosters(const QStringList &paths);
    void closePoster(PosterWindow &poster) override;
    // Closes the open poster with that window number; the posters after it
    // move up one poster number. reopenClosed() can bring it back.
    void closePoster(int windowNumber);

    // Opens the clipboard's picture in a new poster with its top left corner
    // at the pointer. Copied picture files are opened as they are; picture
    // data is written to a file in the pictures folder while the poster
    // shows it, and a failed write closes the poster with a message. A
    // clipboard without a picture gets a message too.
    void paste() override;
    // Freezes the screens for the user to choose a region; the region
    // becomes a new poster placed exactly over it, its picture kept as a
    // paste's is. A message reports screens that cannot be read.
    void capture();
    // The capture in progress, if any.
    RegionCapture *regionCapture() const { return m_capture.get(); }
    // Brings back the poster closed last in this run (at most the last
    // ClosedPosters::Most of them), as it was when it closed.
    void reopenClosed() override;
    bool hasClosedPosters() const { return !m_closed.isEmpty(); }
    // Where pasted and captured pictures are kept for the posters of the
    // store at storePath; by default PictureFolder::defaultPath().
    void setPictureFolder(const QString &folder, const QString &storePath);
    PictureFolder &pictureFolder();
    void quit() override { saveAndQuit(QuitBy::User); }
    void editOpacity(PosterWindow &poster) override;
    int openPosterCount() const override { return m_openCount; }
    // Hides every open poster (unmapped, not closed), or shows them all
    // again where they were, in their stacking order. The store does not
    // change. A new poster, or a raise, shows them all again first.
    void toggleHidden() override;
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }
    // The window that lists the keys and gestures, made when first shown.
    void showKeyList() override;
    KeyListWindow *keyList() const { return m_keyList.get(); }
    // The picture may use what is left of the memory budget shared by all
    // posters (MemoryBudget), beside what every poster holds now.
    PictureLimits pictureLimits(const PosterWindow &poster,
                                std::function<QSize(QSize)> windowSizeFor) override;

    // Who ends the program: the user (a command, closing the last poster)
    // or the system (a signal, the end of the session). The system must
    // not wait for a click.
    enum class QuitBy { User, System };
    // Saves every open poster and ends the program. A failed save is
    // reported on stderr and, when the user quit, in a message box; the
    // program then exits with status 1.
    void saveAndQuit(QuitBy by);
    // The system asks the program to end (a signal, the end of the session).
    // This never waits for a click: while the quit's failure message or a
    // start-up message is open, the program ends at once. Until every stored
    // poster is in the table it ends without writing the store, which then
    // stays as the last quit wrote it.
    void quitBySystem();
    // Raises every open poster (a second instance asked for it).
    void raiseAll();
    // The quit has begun (or waits for the posters being set up), so
    // nothing handed over now would open.
    bool isEnding() const { return m_quit || m_quitPending; }
    // Writes every open poster to the store from the program's own state,
    // without calling the window system, once per run. For when the
    // connection to the window system is already lost.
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

    // Ends the program at once with the given status; tests replace it.
    void setEndProgram(std::function<void(int)> end) { m_endProgram = std::move(end); }
    // Whether the system has asked the program to end. No event loop runs
    // while the posters are set up, so the table checks after each one.
    void setQuitRequested(std::function<bool()> requested) { m_quitRequested = std::move(requested); }
    // How large a picture the posters open: the total memory their pictures
    // may use (0 means this machine's budget, memoryBudgetOfThisMachine) and
    // the longest side. Tests set their own.
    void setPictureLimits(const PictureLimits &limits) { m_pictureLimits = limits; }

private:
    // Makes a new poster, or returns null when the table is full. The
    // poster is set up from the store's record for its window number, or
    // from state, and shows picture when one is given.
    PosterWindow *createPoster(const PosterState *state = nullptr, const QImage &picture = {});
    void closePoster(int windowNumber, bool canReopen);
    // Whether a new poster may be made now: not during the quit, and not
    // while a poster is being set up (it holds the next window number).
    bool takesNewPosters() const;
    // False, with a message, once the run has made all the posters it may.
    bool hasRoomForPoster();
    // The limits for a picture of a poster not made yet.
    PictureLimits newPictureLimits();
    // Shows a pasted or captured picture in a new poster at topLeft
    // (logical pixels), then writes it to the pictures folder.
    void showNewPicture(const QImage &picture, const QByteArray &png, QPoint topLeft,
                        ownpictures::Origin origin);
    void pictureWritten(int windowNumber, const QImage &picture, const PictureFolder::Written &written);
    void endCapture();
    // For the quit: finish every picture write, and remove the pictures no
    // poster refers to.
    void finishPictureWrites();
    void removeUnnamedPictures();
    void openWaitingPictures();
    // True when the store accepted every poster.
    bool writeStore();
    // Every open poster, from the program's own state.
    QList<std::pair<int, PosterRecord>> currentRecords() const;
    void endProgram();
    void finishPendingQuit();
    // Quits if m_quitRequested says so; true if the program ends.
    bool quitIfRequested();
    // The memory a picture needs to show in poster at windowSize (logical
    // pixels), beside what every poster holds now.
    MemoryRoom pictureRoom(const MemoryBudget &budget, const PosterWindow *poster, QSize windowSize,
                           qint64 pictureBytes, const QImage &decoded) const;

    WindowSystem &m_windowSystem;
    SettingsStore &m_store;
    Prompts &m_prompts;
    CompositorNotice m_compositorNotice; // shown once a run, shared by the posters and the dialog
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
    QList<int> m_hiddenOrder; // the hidden posters' window numbers, bottom of the stack first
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
    // Twice the descriptors a store write holds at once (its lock, and its
    // file, the new copy or the folder it syncs), reserved from the start so
    // that the quit can save even when every other descriptor is in use.
    static constexpr int SaveDescriptors = 4;
    SpareDescriptors m_saveDescriptors{SaveDescriptors};
};

} // namespace qv
