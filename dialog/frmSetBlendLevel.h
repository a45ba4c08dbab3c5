#pragma once

#include <QDialog>
#include <QImage>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class frmPoster;
class mBase;

namespace qv
{
class BlendPicture;
}

// The transparency dialog: sets the opacity of the poster with window number
// Target. One modeless instance, made by mBase::BlendDialog(). Its members and
// handlers keep the names of the dialog's design; the conversions and the
// preview blend live in dialog/BlendLevel.h.
class frmSetBlendLevel : public QDialog
{
    Q_OBJECT
public:
    explicit frmSetBlendLevel(mBase &base);
    ~frmSetBlendLevel() override;

    qint16 Target = 0; // window number of the poster being adjusted

    // Shows the dialog modeless, loading it for Target first when it is
    // closed. When it is open for another poster, that poster gets back the
    // opacity it had (as Cancel gives it) and the dialog loads for Target;
    // when it is open for Target, it only comes to the front.
    void Show();
    bool isLoaded() const { return m_loaded; }

    // Handlers.
    void Form_Load();
    void SliderBlend_Scroll();
    void cmdOK_Click();
    void cmdCancel_Click();

public Q_SLOTS:
    // Esc: the cancel command.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The poster the dialog was loaded for, or null when it has been closed.
    frmPoster *targetPoster() const;
    // Gives the loaded poster back the opacity it had when the dialog opened.
    void restoreOldAlpha();
    // Draws the sample window over the sample desktop at opacity alpha.
    void DrawPreview(quint8 alpha);
    // Closes the dialog without the close box's restore.
    void closeByCode();
    // Restores the dialog if it was minimised, raises and activates it.
    void bringToFront();
    // Lets the window system choose the position again at the next showing.
    void forgetPosition();

    mBase &m_base;
    quint8 OldAlpha = 255;      // the poster's opacity when the dialog was loaded
    quint8 PreviewAlpha = 255;  // the opacity of the first preview
    qint16 m_loadedTarget = -1; // the Target OldAlpha belongs to
    bool m_loaded = false;
    bool m_closingByCode = false;
    QImage m_sampleDesktop;

    qv::BlendPicture *Picture2 = nullptr; // the preview
    qv::BlendPicture *Picture1 = nullptr; // the preview's source, outside the client area
    QLabel *Label1 = nullptr;
    QLabel *lblBlend = nullptr;
    QSlider *SliderBlend = nullptr;
    QCheckBox *ChkRealTimeBlend = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdOK = nullptr;
};
