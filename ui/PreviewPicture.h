#pragma once

#include <QFrame>
#include <QImage>

namespace qv
{

// A picture box of the transparency dialog. It holds one picture and draws
// it from the top left corner of the area inside its sunken border.
class PreviewPicture : public QFrame
{
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget *parent);

    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

} // namespace qv
