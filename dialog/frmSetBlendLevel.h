#pragma once

#include <QDialog>

class mBase;

// The transparency dialog: sets the opacity of the poster Posters(Target).
class frmSetBlendLevel : public QDialog
{
    Q_OBJECT
public:
    explicit frmSetBlendLevel(mBase &base);
    ~frmSetBlendLevel() override;

    qint16 Target = 0; // window number of the poster being adjusted

    // Shows the dialog modeless, loading it first when it is closed.
    void Show();

private:
    mBase &m_base;
};
