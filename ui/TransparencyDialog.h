#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace qv
{
class CompositorNotice;
class OpacityTarget;
class PreviewPicture;
class WindowSystem;
struct TwipsPerPixel;

// The transparency dialog sets the opacity of one poster, looked up by its
// window number each time it is needed, since the poster may close
// meanwhile. It is modeless, and its owner keeps a single one.
class TransparencyDialog : public QDialog
{
    Q_OBJECT
public:
    // Returns the poster with a window number, or null when it is closed.
    using FindTarget = std::function<OpacityTarget *(int windowNumber)>;

    // The notice warns the user, once per run, that without a compositor
    // the opacity set with OK, or with the slider while the real-time check
    // box is on, has no effect.
    TransparencyDialog(WindowSystem &windowSystem, CompositorNotice &notice, FindTarget findTarget);
    ~TransparencyDialog() override;

    // Shows the dialog for the poster with windowNumber. When it is open for
    // another poster, that poster's opacity is restored (as by Cancel) and
    // the dialog starts again for this one; when it is already open for this
    // one, it is only brought to the front.
    void showFor(int windowNumber);
    // The window number the dialog is open for; -1 when it is closed.
    int targetWindow() const { return m_open ? m_target : -1; }

public Q_SLOTS:
    // Esc cancels.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Creates the controls at their designed geometry.
    void makeControls(const TwipsPerPixel &tpp);
    // Widens each caption's box to the width its text needs.
    void fitCaptions();
    void start(int windowNumber);
    void sliderMoved();
    void confirm();
    void cancel();
    OpacityTarget *target() const;
    // Restores the poster's opacity from when the dialog started.
    void restoreOldOpacity();
    void drawPreview(quint8 opacity);
    // The user gave the poster an opacity: shows the notice once the slider
    // is released.
    void opacityGiven(quint8 opacity);
    // The slider has handled a button's release.
    void sliderReleased();
    // Closes the dialog without restoring the opacity as the close box does.
    void closeConfirmed();
    // Restores the dialog if it was minimised, raises and activates it.
    void bringToFront();
    // Makes the next show() place the dialog again.
    void forgetPosition();

    WindowSystem &m_windowSystem;
    CompositorNotice &m_notice;
    FindTarget m_findTarget;
    int m_target = -1;
    quint8 m_oldOpacity = 255; // the poster's opacity when the dialog started
    bool m_open = false;
    bool m_closingConfirmed = false;
    bool m_noticeAfterRelease = false; // the slider changed the opacity while a button was held on it
    QImage m_sampleDesktop;

    PreviewPicture *m_preview = nullptr; // the sample desktop with the sample window over it
    PreviewPicture *m_sample = nullptr;  // the sample window, outside the client area
    QLabel *m_label = nullptr;
    QLabel *m_percent = nullptr;
    QSlider *m_slider = nullptr;
    QCheckBox *m_liveCheck = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
};

} // namespace qv
