#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QMenu;
class QWidget;

namespace qv
{

// What the open-file dialog is asked for.
struct OpenFileRequest {
    QString title;
    // Each filter: the text shown, then the patterns it matches.
    struct Filter {
        QString label;
        QStringList patterns;
    };
    QList<Filter> filters;
    int selectedFilter = 0;
    // The folder the dialog starts in; empty: where the dialog chooses.
    QString folder;
};

// What the save dialog is asked for.
struct SaveFileRequest {
    QString title;
    QList<OpenFileRequest::Filter> filters;
    int selectedFilter = 0;
    // The folder the dialog starts in, and the name it offers there.
    QString folder;
    QString name;
};

// What the user chose in the save dialog: the path as given (the dialog
// does not ask before replacing a file) and the filter chosen.
struct ChosenSaveFile {
    QString path;
    int filter = 0;
};

// The modal loops of the program: message boxes, the open-file dialog and the
// pop-up menu. The real one shows Qt's; tests answer them.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // A message box with the critical icon and an OK button. Line breaks in
    // text are CR LF.
    virtual void critical(QWidget *parent, const QString &text, const QString &title) = 0;
    // The same with the information icon: something the user should know,
    // not a failure.
    virtual void information(QWidget *parent, const QString &text, const QString &title) = 0;
    // The chosen path, or nothing when the user cancels. A typed name that
    // names no file is returned as well.
    virtual std::optional<QString> openFile(QWidget *parent, const OpenFileRequest &request) = 0;
    // The path to save to, or nothing when the user cancels. Nothing where
    // the program has no such dialog (the default).
    virtual std::optional<ChosenSaveFile> saveFile(QWidget *parent, const SaveFileRequest &request);
    // A question with Yes and No buttons, No the default; true for Yes.
    // False where nobody can answer (the default).
    virtual bool question(QWidget *parent, const QString &text, const QString &title);
    // Shows the menu at a global position and returns when it closes; a
    // chosen item has been triggered by then.
    virtual void popup(QMenu &menu, const QPoint &globalPos) = 0;
};

// Says that the store could not be written: always a line on stderr, and a
// message box naming the file and the reason when the user is there to read
// it (not when a signal or the session's end closes the program).
void reportStoreFailure(Prompts &prompts, const QString &error, bool tellUser);

} // namespace qv
