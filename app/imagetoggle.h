#pragma once

#include "imagebutton.h"

// An image button that flips an on state at each press and outlines itself
// in the accent colour while on.
class QImageToggle : public QImageButton
{
    Q_OBJECT
public:
    QImageToggle(QString resource, QWidget *parent);

    bool on = false;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
