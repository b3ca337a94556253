#pragma once

// One text cell of the status view: black, white text that shrinks until it
// fits the cell. A masked cell draws every character as "0" unless its text
// holds "N/A".

#include <QString>
#include <QWidget>

class QStatusLabel : public QWidget
{
    Q_OBJECT
public:
    explicit QStatusLabel(QWidget *parent);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setMasked(bool masked) { m_masked = masked; }
    bool masked() const { return m_masked; }

    long bestTextSize(int pointSize);
    void setTextSize(long size);
    long textSize() const { return m_textSize; }
    // The text as painted.
    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    long m_textSize = 0;
    long m_askedSize = 11;  // the size the search starts from
    bool m_masked = false;
};
