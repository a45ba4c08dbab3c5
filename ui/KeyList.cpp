/*
 * Builds the list of gestures and keys and shows it in a two-column window. keyListRows() starts
 * with the fixed gestures, then walks the view and picture key tables, with actionOf() supplying
 * the text for each command. The window's constructor turns the rows into labels once, so
 * showAndRaise() only brings up what was built then.
 */
#include "ui/KeyList.h"

#include "core/PictureKeys.h"
#include "core/ViewKeys.h"
#include "resources/UiText.h"

#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>

namespace qv
{

namespace
{
// The switch has no default, so a compiler that checks enum switches can point out a command
// without a text. A value outside the enum gives an empty string.
QString actionOf(ViewCommand command)
{
    switch (command) {
    case ViewCommand::ZoomIn:
        return text::zoomInAction();
    case ViewCommand::ZoomOut:
        return text::zoomOutAction();
    case ViewCommand::ActualSize:
        return text::actualSizeAction();
    case ViewCommand::Fit:
        return text::fitAction();
    case ViewCommand::TurnAnticlockwise:
        return text::turnAnticlockwiseAction();
    case ViewCommand::TurnClockwise:
        return text::turnClockwiseAction();
    case ViewCommand::FlipLeftToRight:
        return text::flipLeftToRightAction();
    case ViewCommand::FlipTopToBottom:
        return text::flipTopToBottomAction();
    case ViewCommand::ClickThrough:
        return text::clickThroughAction();
    case ViewCommand::HideAll:
        return text::hideAllAction();
    case ViewCommand::KeyList:
        return text::keyListAction();
    }
    return QString();
}
QString actionOf(PictureCommand command)
{
    switch (command) {
    case PictureCommand::Paste:
        return text::trayPaste();
    case PictureCommand::Copy:
        return text::copyAction();
    case PictureCommand::SaveAs:
        return text::saveDialogTitle();
    case PictureCommand::ReopenClosed:
        return text::trayReopenClosed();
    }
    return QString();
}
} // namespace

QList<KeyListRow> keyListRows()
{
    QList<KeyListRow> rows{
        {text::gestureDrag(), text::gestureDragAction()},
        {text::gestureMenu(), text::gestureMenuAction()},
        {text::gestureOpacity(), text::gestureOpacityAction()},
        {text::gestureZoom(), text::gestureZoomAction()},
    };
    // Collect the keys of each command in the table's order.
    QList<ViewCommand> commands;
    // Runs parallel to commands: keys[i] holds the keys of commands[i], so both must grow
    // together.
    QList<QStringList> keys;
    for (const ViewKey &row : ViewKeys) {
        // A linear search that gives -1 for a command not met yet. Rows for ZoomIn, ZoomOut and
        // ZoomIn again would leave two commands, the first with two keys.
        qsizetype at = commands.indexOf(row.command);
        if (at < 0) {
            commands.append(row.command);
            keys.append(QStringList());
            at = commands.size() - 1;
        }
        keys[at].append(QKeySequence(row.key).toString(QKeySequence::NativeText));
    }
    for (qsizetype i = 0; i < commands.size(); ++i)
        rows.append({keys[i].join(QStringLiteral(" / ")), actionOf(commands[i])});
    // Not grouped like the view keys: a command with two keys here would get two rows.
    for (const PictureKey &row : PictureKeys)
        rows.append({QKeySequence(QKeyCombination(row.modifiers, Qt::Key(row.key)))
                         .toString(QKeySequence::NativeText),
                     actionOf(row.command)});
    return rows;
}

KeyListWindow::KeyListWindow() : QWidget(nullptr, Qt::Dialog)
{
    setObjectName(QStringLiteral("keyList"));
    setWindowTitle(text::keyListTitle());
    auto *grid = new QGridLayout(this);
    // The bold tags make this rich text, so the heading is escaped to keep characters such as & or
    // < from being read as markup.
    auto *keyHeading =
        new QLabel(QStringLiteral("<b>%1</b>").arg(text::keyListKeyHeading().toHtmlEscaped()), this);
    auto *actionHeading =
        new QLabel(QStringLiteral("<b>%1</b>").arg(text::keyListActionHeading().toHtmlEscaped()), this);
    grid->addWidget(keyHeading, 0, 0);
    grid->addWidget(actionHeading, 0, 1);
    const QList<KeyListRow> rows = keyListRows();
    // Grid row 0 holds the headings, so list row i goes to grid row i + 1 and the note follows the
    // last one, across both columns.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *keys = new QLabel(rows[i].keys, this);
        keys->setObjectName(QStringLiteral("keys%1").arg(i));
        auto *action = new QLabel(rows[i].action, this);
        action->setObjectName(QStringLiteral("action%1").arg(i));
        grid->addWidget(keys, int(i) + 1, 0);
        grid->addWidget(action, int(i) + 1, 1);
    }
    auto *note = new QLabel(text::keyListNote(), this);
    note->setWordWrap(true);
    grid->addWidget(note, int(rows.size()) + 1, 0, 1, 2);
    grid->setHorizontalSpacing(24);
}

// show() does nothing to a window already visible; the other two calls bring it forward and ask
// for the focus.
void KeyListWindow::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

} // namespace qv
