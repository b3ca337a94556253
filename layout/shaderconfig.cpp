#include "shaderconfig.h"

QShaderConfig::QShaderConfig(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Monitor Settings"));
}

void QShaderConfig::setByKeyCommand(int mode)
{
    m_mode = mode;
}

void QShaderConfig::onValueChangedInt(int) {}
void QShaderConfig::onValueChangedFloat(float) {}
void QShaderConfig::onValueChangedPercent(int) {}
