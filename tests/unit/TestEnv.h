#pragma once

#include "RecordingWindowSystem.h"
#include "app/PosterTable.h"
#include "poster/PictureView.h"
#include "poster/PosterWindow.h"
#include "settings/IniSettingsStore.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <optional>

// Answers the program's modal dialogs in tests and records what they showed.
class ScriptedPrompts : public qv::Prompts
{
public:
    struct Message {
        QString text;
        QString title;
        enum class Icon { Critical, Information } icon = Icon::Critical;
    };
    QList<Message> messages;
    QList<qv::OpenFileRequest> fileRequests;
    std::optional<QString> nextFile; // nothing: the dialog is cancelled
    QList<qv::SaveFileRequest> saveRequests;
    std::optional<qv::ChosenSaveFile> nextSaveFile; // nothing: the save dialog is cancelled
    QStringList questions;
    bool answerYes = false;
    int popups = 0;
    QList<QPoint> popupPositions; // where each pop-up menu was shown (global)
    // Called while the pop-up menu is "open", e.g. to choose an item.
    std::function<void(QMenu &)> onPopup;
    // Called while a message box is "open".
    std::function<void()> onMessage;

    void critical(QWidget *, const QString &text, const QString &title) override
    {
        messages.append({text, title});
        if (onMessage)
            onMessage();
    }
    void information(QWidget *, const QString &text, const QString &title) override
    {
        messages.append({text, title, Message::Icon::Information});
        if (onMessage)
            onMessage();
    }
    std::optional<QString> openFile(QWidget *, const qv::OpenFileRequest &request) override
    {
        fileRequests.append(request);
        return nextFile;
    }
    std::optional<qv::ChosenSaveFile> saveFile(QWidget *, const qv::SaveFileRequest &request) override
    {
        saveRequests.append(request);
        return nextSaveFile;
    }
    bool question(QWidget *, const QString &text, const QString &) override
    {
        questions.append(text);
        return answerYes;
    }
    void popup(QMenu &menu, const QPoint &globalPos) override
    {
        ++popups;
        popupPositions.append(globalPos);
        if (onPopup)
            onPopup(menu);
    }
};

// The posters with a store in a temporary folder of their own, the
// recording window system and scripted prompts. Records when the program
// ends.
struct TestEnv {
    QTemporaryDir dir;
    RecordingWindowSystem windows;
    std::unique_ptr<qv::IniSettingsStore> store;
    ScriptedPrompts prompts;
    std::unique_ptr<qv::PosterTable> table;
    int ended = 0;
    int endStatus = -1;

    TestEnv();
    ~TestEnv();

    QString storePath() const { return dir.filePath(QStringLiteral("store.ini")); }
    // Where the posters' pasted and captured pictures are kept.
    QString picturesPath() const { return dir.filePath(QStringLiteral("pictures")); }
    // Writes "Section/key=value" pairs to the store before the program starts.
    void seed(const QStringList &pairs);
    // A new store object for the same file, as the next run reads it.
    std::unique_ptr<qv::IniSettingsStore> reopenStore() const;
    // Starts the program with a window system (this fixture's by default).
    qv::PosterTable &start(qv::WindowSystem *windowSystem = nullptr);
    // A picture file of the given size in the temporary folder.
    QString writePicture(const QString &name, QSize size, const char *format = "JPG",
                         QColor colour = QColor(40, 90, 200)) const;
    QString writeFile(const QString &name, const QByteArray &bytes) const;
};

// A poster's menu item by its object name ("mnuOpen", "mnuRecent(2)").
QAction *menuItem(qv::PosterWindow *poster, const QString &name);
inline QAction *menuItem(qv::PosterWindow *poster, const char *name)
{
    return menuItem(poster, QLatin1String(name));
}
bool isMarked(qv::PosterWindow *poster, const QString &name);
inline bool isMarked(qv::PosterWindow *poster, const char *name)
{
    return isMarked(poster, QLatin1String(name));
}
// Chooses the item as the user does from the open menu.
void choose(qv::PosterWindow *poster, const char *name);

// Input as the user gives it, sent as events to a poster's picture or to
// its window. Test tables give modifiers as codes: 1 Shift, 2 Ctrl, 4 Alt.
Qt::KeyboardModifiers modifiersFromCode(int code);
void pressOn(QWidget *target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
             QPoint pos = QPoint(5, 5));
void moveOver(QWidget *target, QPoint pos, Qt::KeyboardModifiers modifiers = {});
void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers);
void dragOver(QWidget *target, QPoint pos);
// Makes the window the active one, as a click or the window manager does.
bool activate(QWidget *window);

// Captures the process's stderr so that a test can read it back.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture() { restore(); }
    // Ends the capture and returns what was written since it began.
    QString text();

private:
    void restore();
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Opens every file descriptor the process may still open, under a
// temporarily lowered limit, as a flood of connections or a leak would, and
// closes them when destroyed. Leaves `spare` of them free.
class NoDescriptorsLeft
{
public:
    explicit NoDescriptorsLeft(int spare = 0);
    ~NoDescriptorsLeft();
    NoDescriptorsLeft(const NoDescriptorsLeft &) = delete;
    NoDescriptorsLeft &operator=(const NoDescriptorsLeft &) = delete;
    // Whether the process really cannot open any more.
    bool exhausted() const { return m_exhausted; }
    // Closes n of them.
    void release(int n);

private:
    QList<int> m_fds;
    unsigned long long m_limit = 0;
    bool m_exhausted = false;
};

// Sets an environment variable (or unsets it, for a null value) for the
// lifetime of the object.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char *name, const QByteArray &value)
        : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        set(value.isNull() ? std::nullopt : std::optional(value));
    }
    EnvironmentVariable(const char *name, const QString &value)
        : EnvironmentVariable(name, value.toLocal8Bit())
    {
    }
    ~EnvironmentVariable() { set(m_wasSet ? std::optional(m_old) : std::nullopt); }
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    QByteArray m_old;
    bool m_wasSet = false;
};
