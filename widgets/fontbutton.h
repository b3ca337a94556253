#pragma once
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPushButton>

// The program's text button: a black face with a glossy highlight, drawn
// text with a shadow, a hover colour and a selected (latched) state that its
// owners set to show which choice is active.
class QFontButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QFontButton(QWidget *parent);

    void setColor(QColor const &color) { m_color = color; }
    void setAltColor(QColor const &color) { m_altColor = color; }
    void setHiColor(QColor const &color) { m_hiColor = color; }
    void setBckColor(QColor const &color) { m_bckColor = color; }
    void setStylePush(bool stylePush) { m_stylePush = stylePush; }
    void setFontSize(int pointSize) { m_fontSize = pointSize; }
    void setString(QString const &text);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const QPainterPath &labelPath(const QFont &font);

    QPainterPath m_labelPath;
    QString m_pathText;
    QFont m_pathFont;
    int m_pathWidth = -1;
    int m_pathHeight = -1;
    bool m_hover = false;
    bool m_selected = false;
    bool m_stylePush = false;
    QColor m_color{190, 190, 190};
    QColor m_altColor{35, 225, 215};
    QColor m_hiColor{220, 220, 220, 220};
    QColor m_bckColor{75, 75, 75};
    int m_fontSize = 12;
};
