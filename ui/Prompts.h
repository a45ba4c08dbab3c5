#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QMenu;
class QWidget;

namespace qv
{

// The options for the open-file dialog.
struct OpenFileRequest {
    QString title;
    // Each filter's displayed text and the patterns it matches.
    struct Filter {
        QString label;
        QStringList patterns;
    };
    QList<Filter> filters;
    int selectedFilter = 0;
    // The folder the dialog starts in; empty lets the dialog choose.
    QString folder;
};

// The options for the save dialog.
struct SaveFileRequest {
    QString title;
    QList<OpenFileRequest::Filter> filters;
    int selectedFilter = 0;
    // The folder the dialog starts in, and the name it offers there.
    QString folder;
    QString name;
};

// The user's choice in the save dialog: the path as entered (the dialog
// does not confirm replacing a file) and the selected filter.
struct ChosenSaveFile {
    QString path;
    int filter = 0;
};

// The program's modal loops: message boxes, the file dialogs and the pop-up
// menu. QtPrompts shows Qt's; tests answer them instead.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // A message box with the critical icon and an OK button. Line breaks in
    // text are CR LF.
    virtual void critical(QWidget *parent, const QString &text, const QString &title) = 0;
    // The same with the information icon, for a notice that is not a
    // failure.
    virtual void information(QWidget *parent, const QString &text, const QString &title) = 0;
    // Returns the chosen path, or nothing when the user cancels. A typed
    // name of a file that does not exist is returned as well.
    virtual std::optional<QString> openFile(QWidget *parent, const OpenFileRequest &request) = 0;
    // Returns the path to save to, or nothing when the user cancels or the
    // program has no save dialog (the default).
    virtual std::optional<ChosenSaveFile> saveFile(QWidget *parent, const SaveFileRequest &request);
    // Asks a question with Yes and No buttons, No being the default; true
    // for Yes. Returns false where nobody can answer (the default).
    virtual bool question(QWidget *parent, const QString &text, const QString &title);
    // Shows the menu at a global position and returns when it closes, after
    // the chosen item has been triggered.
    virtual void popup(QMenu &menu, const QPoint &globalPos) = 0;
};

// Reports that the store could not be written: always with a line on
// stderr, and with a message box naming the file and the reason when the
// user can see it (not when a signal or the end of the session ends the
// program).
void reportStoreFailure(Prompts &prompts, const QString &error, bool tellUser);

} // namespace qv
