#include "framedataview.h"

QFrameDataWidget::QFrameDataWidget(QWidget *parent)
    : QWidget(parent)
{
}

void QFrameDataWidget::setRange(long width, long height)
{
    m_frameWidth = width;
    m_frameHeight = height;
    emit frameSize(width, height);
}

bool QFrameDataWidget::haveInputFocus() const
{
    return isVisible() && hasFocus();
}

void QFrameDataWidget::reposition(QRect rect)
{
    setGeometry(rect);
}
