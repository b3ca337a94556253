#pragma once
#include <QLineEdit>

// A line edit for a whole number that the keyboard can also change without
// typing: Home and End jump to 0 and 9999, Up and Down step by one, the page
// keys by ten (Up and PageUp lower the number). Every such change is
// reported through textEdited, as if typed. A validator the owner sets is
// honoured: a key whose result it does not accept changes nothing.
class KVQLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit KVQLineEdit(QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
