/*
 * Turns navigation keys into a candidate number based on the current text, which becomes the new
 * text only if the validator, when set, accepts it. Other keys go to QLineEdit.
 */
#include "kvqlineedit.h"

#include <QKeyEvent>
#include <QValidator>

namespace {
const qint64 kEnd = 9999;
const qint64 kPageStep = 10;
}

KVQLineEdit::KVQLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void KVQLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Widened, so that stepping past the int range cannot overflow.
    const qint64 n = text().toInt(nullptr, 10);
    qint64 next = 0;
    switch (event->key()) {
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = kEnd; break;
    case Qt::Key_Up: next = n - 1; break;
    case Qt::Key_Down: next = n + 1; break;
    case Qt::Key_PageUp: next = n - kPageStep; break;
    case Qt::Key_PageDown: next = n + kPageStep; break;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Accepted before validation, so a refused step does not travel on to the parent widget.
    event->accept();
    QString newText = QString::number(next);
    if (const QValidator *limits = validator()) {
        int pos = newText.length();
        if (limits->validate(newText, pos) != QValidator::Acceptable)
            return;
    }
    setText(newText);
    // setText() emits only textChanged, so textEdited has to be sent by hand.
    emit textEdited(text());
}
