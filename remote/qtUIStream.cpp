#include "qtUIStream.h"

namespace {

constexpr unsigned long kStopWaitMs = 1000;

} // namespace

QThreadUIStream::QThreadUIStream(QObject *parent) : QThread(parent) {}

QThreadUIStream::~QThreadUIStream()
{
    closing();
}

void QThreadUIStream::closing()
{
    requestInterruption();
    wait(kStopWaitMs);
}

QUIStreamCapture::QUIStreamCapture(QObject *parent) : QObject(parent) {}

QUIStreamCapture::~QUIStreamCapture()
{
    close();
}

bool QUIStreamCapture::open(UIStreamOutputConfig const &config)
{
    close();
    if (!m_widget) {
        emit error(tr("No widget set for capture"));
        return false;
    }
    m_config = config;
    m_open = true;
    return true;
}

void QUIStreamCapture::close()
{
    m_open = false;
}
