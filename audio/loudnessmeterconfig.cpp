/*
 * Sets up the dialog's frame in the constructor: a translated title, a fixed 420 by 300 size and a
 * dark style sheet.
 */
#include "loudnessmeterconfig.h"

namespace {
const QSize kDialogSize(420, 300);
const char *const kStyleSheet = "QDialog { background-color: rgb(30, 30, 30); color: rgb(220, 220, 220); }";
} // namespace

QLoudnessMeterConfig::QLoudnessMeterConfig(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Loudness Meter Config"));
    setFixedSize(kDialogSize);
    setStyleSheet(QString::fromLatin1(kStyleSheet));
}

void QLoudnessMeterConfig::reload()
{
}
