#pragma once

#include "app/mBase.h"
#include "settings/IniSettingsStore.h"
#include "winsvc/Prompts.h"
#include "winsvc/WindowServices.h"

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// Answers the program's modal loops in tests and records what they showed.
class ScriptedPrompts : public qv::Prompts
{
public:
    struct Message {
        QString text;
        QString title;
    };
    QList<Message> messages;
    QList<qv::OpenFileRequest> fileRequests;
    std::optional<QString> nextFile; // nothing: the dialog is cancelled
    int popups = 0;
    // Runs while the pop-up menu is "open", e.g. to choose an item.
    std::function<void(QMenu &)> onPopup;
    // Runs while a message box is "open".
    std::function<void()> onMessage;

    void critical(QWidget *, const QString &text, const QString &title) override
    {
        messages.append({text, title});
        if (onMessage)
            onMessage();
    }
    std::optional<QString> openFile(QWidget *, const qv::OpenFileRequest &request) override
    {
        fileRequests.append(request);
        return nextFile;
    }
    void popup(QMenu &menu, const QPoint &) override
    {
        ++popups;
        if (onPopup)
            onPopup(menu);
    }
};

// A poster set over a store in its own temporary folder, with the state-only
// window services and scripted prompts. The end of the program is recorded.
struct TestEnv {
    QTemporaryDir dir;
    qv::WindowServices services;
    std::unique_ptr<qv::IniSettingsStore> store;
    ScriptedPrompts prompts;
    std::unique_ptr<mBase> base;
    int ended = 0;
    int endStatus = -1;

    TestEnv();
    ~TestEnv();

    QString storePath() const { return dir.filePath(QStringLiteral("store.ini")); }
    // Writes "Section/key=value" pairs to the store before the program starts.
    void seed(const QStringList &pairs);
    // A fresh store object over the same file, as the next run reads it.
    std::unique_ptr<qv::IniSettingsStore> reopenStore() const;
    // Starts the program: Main().
    mBase &start();
    // A picture file of the given size in the temporary folder.
    QString writePicture(const QString &name, QSize size, const char *format = "JPG",
                         QColor colour = QColor(40, 90, 200)) const;
    QString writeFile(const QString &name, const QByteArray &bytes) const;
};
