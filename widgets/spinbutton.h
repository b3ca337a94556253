#pragma once
#include <QPushButton>
#include <QString>

// The flat, self-painted "+" and "-" of the line-select edit. A click
// counts only when the button is released over itself: leaving it while
// pressed cancels.
class QSpinButton : public QPushButton
{
    Q_OBJECT
public:
    QSpinButton(QString label, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void cancel();

    QString m_label;
    bool m_pressed = false;
};
