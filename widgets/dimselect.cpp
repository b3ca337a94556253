/*
 * Shows a percentage slider preset from the current dim level; init must run before the dialog is
 * shown, and until then getValue returns 0.
 */
#include "dimselect.h"

#include "dim.h"
#include "shaderrange.h"
#include "sliderf.h"

#include <QPushButton>

namespace {
const float kFullDimLevel = 230.0f;
const int kTick = 10;
const int kWidth = 240;
const int kHeight = 60;
}

QDimSelect::QDimSelect(QWidget *parent)
    : QDialog(parent)
{
}

void QDimSelect::init()
{
    // Level 115 of 230 starts the slider at 50.
    const int start = int(float(getDim()) * 100.0f / kFullDimLevel);
    m_range = new QShaderRange(QSliderF::Int, 0, 100, start, kTick, this);
    m_done = new QPushButton(tr("Done"), this);
    connect(m_done, &QPushButton::clicked, this, &QDimSelect::onDone);
    setFixedSize(kWidth, kHeight);
}

int QDimSelect::getValue() const
{
    return m_range ? int(m_range->slider->value()) : 0;
}

void QDimSelect::onDone()
{
    done(0);
}

void QDimSelect::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Resizes can arrive before init. m_done is created after m_range, so this test covers both.
    if (!m_done)
        return;
    m_range->setGeometry(QRect(QPoint(4, 4), QPoint(width() - 1, 27)));
    m_done->setGeometry(QRect(QPoint(width() - 84, height() - 28), QPoint(width() - 5, height() - 5)));
}
