#include "ui/QtPrompts.h"

#include "core/ScreenPlace.h"
#include "platform/Screens.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>

namespace qv
{

namespace
{
// Gives the focus back to the dialog's window once the file dialog has
// closed, whatever the window manager does: the completion list of a typed
// name can take the focus from the dialog, and then no window has the
// focus after the dialog closes.
void giveFocusBack(QWidget *parent)
{
    if (parent && parent->isVisible())
        parent->window()->activateWindow();
}

// Qt's dialog parses typed text containing quotes as a list of quoted
// names (quote"d.jpg gives d.jpg), even when only one file can be chosen.
// This dialog accepts one name, so typed text with a quote in it is taken
// as that name. A desktop's own dialog keeps the name whole and has no such
// field.
std::optional<QString> typedName(const QFileDialog &dialog)
{
    const auto *edit = dialog.findChild<const QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit || !edit->text().contains(QLatin1Char('"')))
        return std::nullopt;
    QString name = edit->text();
    if (name.startsWith(QLatin1String("~/")))
        name = QDir::homePath() + name.mid(1);
    return QDir::cleanPath(dialog.directory().absoluteFilePath(name));
}

// A message box centred on the screen of its parent window (or of the
// pointer), with only a close button. QDialog centres a box on its parent
// but leaves the final position to the window manager, which may put it in
// a screen's top left corner, even on another screen.
class PlacedMessageBox : public QMessageBox
{
public:
    PlacedMessageBox(Icon icon, const QString &title, const QString &text, QWidget *parent)
        : QMessageBox(icon, title, text, QMessageBox::Ok, parent,
                      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // QMessageBox computes its size here, and the position depends on it.
        QMessageBox::showEvent(event);
        const QRect owner =
            parentWidget() ? parentWidget()->window()->frameGeometry() : QRect(QCursor::pos(), QSize(1, 1));
        move(centredOnScreenOf(owner, frameGeometry().size(), currentScreens()));
    }
};

// Shows a message box with an OK button, turning the text's CR LF line
// breaks into the line feeds Qt expects.
void showMessage(QMessageBox::Icon icon, QWidget *parent, const QString &text, const QString &title)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    PlacedMessageBox box(icon, title, shown, parent);
    box.exec();
}

// Each filter's text is shown unchanged; the patterns follow in a second
// pair of parentheses, which the dialog hides. (GTK's dialog shows the text
// before the first parenthesis.) Returns the filters as the dialog has them.
QStringList showFiltersAndFolder(QFileDialog &dialog, const QList<OpenFileRequest::Filter> &requested,
                                 int selected, const QString &folder)
{
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const auto &filter : requested)
        filters << filter.label + QLatin1String(" (") + filter.patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    dialog.setNameFilters(filters);
    if (selected >= 0 && selected < filters.size())
        dialog.selectNameFilter(filters.at(selected));
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    return filters;
}
} // namespace

void QtPrompts::critical(QWidget *parent, const QString &text, const QString &title)
{
    showMessage(QMessageBox::Critical, parent, text, title);
}

void QtPrompts::information(QWidget *parent, const QString &text, const QString &title)
{
    showMessage(QMessageBox::Information, parent, text, title);
}

std::optional<QString> QtPrompts::openFile(QWidget *parent, const OpenFileRequest &request)
{
    // The desktop's own dialog where its platform theme offers one (GTK's,
    // the desktop portal's), Qt's elsewhere. Only Qt's splits a typed name
    // containing quotes, which typedName() repairs.
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a missing file is returned too (by Qt's dialog; a
    // desktop's dialog may insist on an existing file).
    dialog.setFileMode(QFileDialog::AnyFile);
    showFiltersAndFolder(dialog, request.filters, request.selectedFilter, request.folder);
    const int result = dialog.exec();
    giveFocusBack(parent);
    if (result != QDialog::Accepted)
        return std::nullopt;
    if (std::optional<QString> typed = typedName(dialog))
        return typed;
    if (dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<ChosenSaveFile> QtPrompts::saveFile(QWidget *parent, const SaveFileRequest &request)
{
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The caller confirms replacing a file, also after it adds the chosen
    // filter's suffix to the name, so the user gets one question whatever
    // the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters =
        showFiltersAndFolder(dialog, request.filters, request.selectedFilter, request.folder);
    if (!request.name.isEmpty())
        dialog.selectFile(request.name);
    const int result = dialog.exec();
    giveFocusBack(parent);
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ChosenSaveFile{dialog.selectedFiles().constFirst(),
                          std::max(0, int(filters.indexOf(dialog.selectedNameFilter())))};
}

bool QtPrompts::question(QWidget *parent, const QString &text, const QString &title)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(QMessageBox::Question, title, shown, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    giveFocusBack(parent);
    return yes;
}

void QtPrompts::popup(QMenu &menu, const QPoint &globalPos)
{
    menu.exec(globalPos);
}

} // namespace qv
