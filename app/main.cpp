// The program's entry: start-up in a fixed order, the event loop, and the
// write-back of the configuration values forced while it ran.
#include "filenamecodec.h"
#include "kvColor.h"
#include "mainwindow.h"
#include "settingsfile.h"
#include "splashframe.h"
#include "startup.h"
#include "VmoStyle.h"
#include "viremoresources.h"

#include <zivereraz.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSplashPeriodMs = 66;
constexpr int kSplashSleepMs = 1200;
constexpr int kSplashEndMs = 2000;

} // namespace

int main(int argc, char **argv)
{
    kvOSGetCurrentProcessId();
    qInstallMessageHandler(qUSERMSGOutput);
    ErrOut("\nzivorurEdiza Version: %d.%d.%d Using config %s\n", 8, 0, 216, "");
    ErrLogSetFileName("ZivorurEdiza");

    StartupSnapshot snapshot;
    snapshotBeforeApplication(snapshot, KVCFG_SHARED);

    // Before anything decodes a name: stills and clips named in another
    // encoding are listed and open.
    installFileNameCodec();
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QApplication app(argc, argv);
    // Before the first settings object (the splash's) opens the settings file.
    checkSettingsFile();

    const QByteArray path = QCoreApplication::applicationFilePath().toUtf8();
    char name[KVOS_MAX_FNAME] = {};
    kvOSSplitPath(path.constData(), nullptr, nullptr, name, nullptr);
    qstrncpy(g_szApplicationName, name, sizeof g_szApplicationName);
    DiscoverColor(255, true);

    const CommandLine commandLine = parseCommandLine(argc, argv);
    g_openFullscreen = commandLine.fullscreen ? 1 : 0;
    g_openMaximized = commandLine.maximized ? 1 : 0;

    snapshotAfterCommandLine(snapshot, KVCFG_SHARED);

    initViremoResources();
    g_pVmoStyle = new QVmoStyle();

    auto *splash = new QSplashFrame(QStringLiteral(":/image/Vmo.png"));
    splash->setPosition(QStringLiteral("ZivorurEdiza"));
    splash->begin(kSplashPeriodMs);
    splash->msleep(kSplashSleepMs);

    int result = 0;
    {
        MainWindow window(splash);
        if (commandLine.hasPreset) {
            std::vector<char> preset(commandLine.preset.begin(), commandLine.preset.end());
            preset.push_back('\0');
            window.LoadScopePreset(preset.data());
        }
        window.show();
        splash->end(kSplashEndMs);
        result = app.exec();

        delete splash;
        writeBackSnapshot(snapshot, KVCFG_SHARED);
    }
    // Only now: the window's destructor still hides widgets that paint with
    // the style (hiding the active routing window asks it for activation hints).
    delete g_pVmoStyle;
    g_pVmoStyle = nullptr;
    // All the program keeps is written by now (the window's close stored the
    // configuration and closed the logs). Unwinding the libraries would free
    // memory one piece at a time while the board's threads still run (each
    // unmapping stops every core the threads ran on): seconds on a loaded
    // machine, for nothing. The process ends here and the system takes its
    // memory back whole.
    std::fflush(nullptr);
    std::_Exit(result);
}
