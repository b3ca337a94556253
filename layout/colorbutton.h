#pragma once

// A push button that shows a colour swatch and lets the user pick another
// colour with the toolkit's colour dialog. The owner reads and writes the
// colour directly (setColor does not notify). GUI thread only.

#include <QColor>
#include <QPushButton>

class QColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QColorButton(QWidget *parent);

    QColor color() const { return m_colour; }
    void setColor(const QColor &colour);

signals:
    void colorPicked(QColor colour);

public slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour{0, 255, 0};
};
