// The About box: the splash picture shown again on request.
#include "mainwindow.h"

#include "splashframe.h"

namespace {

constexpr int kPeriodMs = 66;
constexpr int kSleepMs = 1200;
constexpr int kShownMs = 5000;

} // namespace

void MainWindow::onAbout()
{
    delete m_aboutFrame;
    m_aboutFrame = new QSplashFrame(QStringLiteral(":/image/Vmo.png"));
    m_aboutFrame->setPosition(QStringLiteral("ZivorurEdiza"));
    // Over the program, wherever the stored place (often none) would put it.
    if (isVisible())
        m_aboutFrame->centerOnWidget(this);
    m_aboutFrame->begin(kPeriodMs);
    m_aboutFrame->msleep(kSleepMs);
    m_aboutFrame->end(kShownMs);
}

void MainWindow::hideSplash() {}
