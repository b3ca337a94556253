// The front-panel thread. It owns the serial panel for the main window's
// life; with the panel disabled in the store it ends at once.
#include "main_fpanel.h"

#include "boardgateway.h"
#include "fpanelmainhost.h"
#include "fpanelrunner.h"
#include "fpanelscreens.h"
#include "fpledmeter.h"
#include "mediacmdblock.h"

#include <zivereraz.h>

// These globals mirror the panel's stored settings; FrontPanel::run() fills them at the thread's
// start.
uint32_t gdwPanelEnabled = 0;
uint32_t gdwCOMPort = 3;
extern "C" VIREMO_EXPORT uint32_t gdwBAUDRate;
uint32_t gdwBAUDRate = 19200;
uint32_t gdwLCDType = 0;
uint32_t gdwOEM = 0;
uint32_t dwSetPowerUp = 0;

namespace {

constexpr uint32_t kDisabled = 0xFFFFFFFFu; // exit code -1
const char *const kPanelKey = "HKX\\Panel";
constexpr uint32_t kDeviceBytes = 256;
constexpr uint32_t kLevelMask = MCMD_MASK_VALUE | MCMD_VALID_INDEX | MCMD_VALID_VALUE2;

// A missing value is stored with its default at once.
uint32_t panelValue(const char *name, uint32_t defaultValue)
{
    uint32_t value = defaultValue;
    if (kvCFGValueDword(KVCFG_SHARED, kPanelKey, name, &value, KVCFG_READ) != 0) {
        // Set again because the failed read was given this variable to write into.
        value = defaultValue;
        kvCFGValueDword(KVCFG_SHARED, kPanelKey, name, &value, KVCFG_WRITE);
    }
    return value;
}

std::string panelDevice()
{
    char device[kDeviceBytes] = {};
    uint32_t size = kDeviceBytes;
    if (kvCFGValueString(KVCFG_SHARED, kPanelKey, "ComPortString", device, &size, KVCFG_READ) != 0)
        return std::string();
    // Ends the text even if the stored value fills the whole buffer.
    device[kDeviceBytes - 1] = 0;
    return device;
}

FPanelBoard mainChannel()
{
    FPanelBoard board;
    // A position the board cannot give becomes -1.
    board.position = [] { return boardClient().position().value_or(-1); };
    board.pairLevel = [](int pair) {
        MEDIACMD level = mediaCmdGet(MCV_AUDIO_LEVELS, kLevelMask);
        // Two adjacent bits select the pair's channels: pair 0 gives 0x3, pair 1 gives 0xC, pair 2
        // gives 0x30.
        level.extra3 = 3 << (2 * pair);
        // The same block carries the question and the answer; the levels are read from value and
        // value2 afterwards.
        SetMode(&level);
        return fpPairLevel(level.value, level.value2);
    };
    return board;
}

} // namespace

uint32_t fpanelCallThread(void *frontPanel)
{
    return frontPanel ? static_cast<FrontPanel *>(frontPanel)->run() : kDisabled;
}

uint32_t FrontPanel::run()
{
    // Cleared before the store is read, so a value from an earlier run does not show meanwhile.
    gdwPanelEnabled = 0;
    gdwPanelEnabled = panelValue("Enabled", 0);
    // While the panel is disabled, the settings below are neither read nor given their defaults in
    // the store.
    if (gdwPanelEnabled == 0)
        return kDisabled;
    FPanelPortConfig config;
    gdwCOMPort = config.port = panelValue("ComPort", 3);
    config.device = panelDevice();
    gdwBAUDRate = config.baudRate = panelValue("BaudRate", 19200);
    gdwLCDType = panelValue("LCDType", 0);
    gdwOEM = panelValue("OEM", 0);
    dwSetPowerUp = config.setPowerUp = panelValue("SetPowerUp", 0);

    // Host and runner live on this thread's stack, so they last exactly as long as the run.
    FPanelMainHost host(m_window, m_gate);
    FPanelRunner runner(host, mainChannel(), m_running);
    // The first callback hands the open port to the window through m_port, for its close. The
    // second clears the power-up request in memory and in the store, so the next start reads 0 and
    // does not repeat it.
    return runner.run(
        config, [this](KVHANDLE port) { m_port = port; },
        [] {
            dwSetPowerUp = 0;
            kvCFGValueDword(KVCFG_SHARED, kPanelKey, "SetPowerUp", &dwSetPowerUp, KVCFG_WRITE);
        });
}

int FrontPanel::setDefaultScreen(unsigned int screen)
{
    return fpanelShowScreen(static_cast<int>(screen));
}
