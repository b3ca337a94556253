/*
 * Puts the process-wide state the panel tests share into a known condition before a test and hands
 * the message handler back after it. Between the two, configPanel() or mainPanel() builds the
 * parent first and then the panel under it.
 */
#include "panelfixture.h"

#include "VmoStyle.h"
#include "dim.h"
#include "settingsvmo.h"
#include "viremoresources.h"

#include <QApplication>

QStringList PanelTest::warnings;

namespace {

QtMessageHandler g_previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        PanelTest::warnings.append(text);
    // Passed on so the text still reaches the handler that was active before SetUp().
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

void PanelTest::SetUp()
{
    initViremoResources();
    if (!g_pVmoStyle)
        g_pVmoStyle = new QVmoStyle;
    g_dim = 0;
    QSettingsVmo().clear();
    warnings.clear();
    g_previousHandler = qInstallMessageHandler(collect);
    QControlGroup::setFileDialog({});
}

void PanelTest::TearDown()
{
    // The parents go while collect() is still installed, so warnings logged during their
    // destruction reach the list as well.
    owner.reset();
    mainWindow.reset();
    qInstallMessageHandler(g_previousHandler);
    QControlGroup::setFileDialog({});
    g_dim = 0;
}

QControlGroup *PanelTest::configPanel()
{
    owner = std::make_unique<TestOwner>();
    owner->resize(kPanelWidth, kPanelHeight);
    panel = new QControlGroup(true, owner.get());
    panel->setGeometry(0, 0, kPanelWidth, kPanelHeight);
    owner->show();
    panel->show();
    return panel;
}

QControlGroup *PanelTest::mainPanel()
{
    mainWindow = std::make_unique<MainWindowStandIn>();
    panel = new QControlGroup(false, mainWindow.get());
    panel->hide();
    return panel;
}
