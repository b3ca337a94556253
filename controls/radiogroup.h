#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QFontButton;
class QLineEdit;
class QRadioButton;

// A set of exclusive choices of the option panel: buttons in fixed 25-px
// rows, each optionally paired with a one-line value edit in the right half
// of its row. Plain style uses radio buttons, exclusive because they share
// this widget as parent; push style uses push buttons that keep no state.
// The style is chosen before the first button is added. Buttons are wired
// straight to a receiver's slots when they are added; the group has no
// signals of its own. Every lookup matches a button's text exactly.
// GUI thread only; the owner sets the geometry.
class QRadioGroup : public QWidget
{
    Q_OBJECT
public:
    explicit QRadioGroup(QWidget *parent, bool paired = false);
    ~QRadioGroup() override;

    void setButtonStyle(bool push);
    // text, checked, click slot (plain signature such as "onToggleAmpLog(bool)",
    // or null), receiver, with edit, edit slot (signature or null).
    void addButton(QString text, bool checked, char const *clickSlot, QObject *receiver, bool withEdit,
                   char const *editSlot);
    void addButtonPush(QString text, bool checked, char const *clickSlot, QObject *receiver, bool withEdit,
                       char const *editSlot);

    void setSelectedButton(QString text);
    void setButtonState(QString text, bool state);
    QString getEnabled();
    void setInputEnabled(QString text, bool enabled);
    void setInputValue(QString text, double value);
    QVariant getInput(QString text);

    QString lineeditStyle();
    void updateDimness();

    // For the owner's tests and placement checks: the buttons in the order
    // of adding (radio or push buttons, whichever the style uses) and the
    // edit of button i (null when it has none).
    QList<QWidget *> buttons() const;
    QLineEdit *edit(int i) const { return m_edits.value(i); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRadioButton *firstRadio(const QString &text) const;

    bool m_push = false;
    bool m_paired = false;
    QList<QLineEdit *> m_edits;
    QList<QRadioButton *> m_radios;
    QList<QFontButton *> m_pushButtons;
};
