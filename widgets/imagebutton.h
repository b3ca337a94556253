#pragma once
#include <QPixmap>
#include <QPushButton>
#include <QString>

// The square tool button of the dark interface: a resource picture on a
// glossy rounded face, lit in the accent colour when selected. Owners set
// the public flags directly and repaint.
class QImageButton : public QPushButton
{
    Q_OBJECT
public:
    QImageButton(QString resource, QWidget *parent);

    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    void setResource(QString resource);
    QString resource() const { return m_resource; }

    bool framed = true;   // paint the black backing and the glossy face
    bool noDim = false;   // a subclass that paints its own overlay sets it
    bool greyed = false;  // paint the picture at half opacity

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The picture at its natural size, or scaled down when it does not fit.
    QPixmap fittedPicture(bool *scaled) const;

    bool m_selected = false;
    QString m_resource;
    QPixmap m_picture;
};
