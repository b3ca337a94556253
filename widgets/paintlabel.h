#pragma once
#include <QLabel>
#include <QString>

// A label that paints its own text on black, in white that fades with the
// dim level, whatever style or palette its parent has. Owners set
// `m_alignment` directly after construction.
class QPaintLabel : public QLabel
{
    Q_OBJECT
public:
    QPaintLabel(QString text, QWidget *parent);

    // Sets the painted text and the label's own text alike.
    void setText(const QString &text);
    QString paintedText() const { return m_text; }
    // The font the text is painted in: smaller than the usual one where the
    // text would not fit the label's width otherwise.
    QFont paintedFont() const;

    int m_alignment = Qt::AlignLeft;   // horizontal alignment of the painted text

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
