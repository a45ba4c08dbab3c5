#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace qv
{

// One row of the key list: a key or gesture, and what it does.
struct KeyListRow {
    QString keys;
    QString action;
};

// Every gesture and key a poster responds to, in the user's language: the
// gestures, one row for each view command with its keys from the view's key
// table, then the picture keys.
QList<KeyListRow> keyListRows();

// A small window listing the keys and gestures. There is one for the whole
// program, shown on request and closed by the user; its texts are built
// when it is created.
class KeyListWindow : public QWidget
{
    Q_OBJECT
public:
    KeyListWindow();
    // Shows the window, or brings it to the front when it is already shown.
    void showAndRaise();
};

} // namespace qv
