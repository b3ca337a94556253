#include "audiorouting.h"

QAudioChannelsWidget::QAudioChannelsWidget(QString title, bool, QWidget *parent)
    : QWidget(parent, Qt::Tool)
{
    setWindowTitle(title);
}
