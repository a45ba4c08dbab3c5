#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace qv
{

// One row of the key list: what to press or do, and what it does.
struct KeyListRow {
    QString keys;
    QString action;
};

// Every gesture and key a poster answers, in the user's language: the
// gestures, a row for each view command with the keys of the view's key
// table, then the picture keys.
QList<KeyListRow> keyListRows();

// A small window listing the keys and gestures. One for the whole program,
// shown on request and closed by the user; its texts are made when it is.
class KeyListWindow : public QWidget
{
    Q_OBJECT
public:
    KeyListWindow();
    // Shows the window, or brings it to the front when it shows already.
    void showAndRaise();
};

} // namespace qv
