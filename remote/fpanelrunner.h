#pragma once

// The front panel's life on its own thread: opens the port, shows the start
// screen, then runs passes until the run flag clears. A pass reads the
// keys, redraws the menu image, sends its rows and updates the LED meters;
// the main screen's last row shows the channel position as drop-frame
// timecode. Passes run every 50 ms, and at once when the panel sends.
//
// A hang-up or read error closes the port (logged once); while the panel
// runs the port is opened again every second, and once open the start
// screen shows and every row and LED is sent again. A normal end shows the
// closed screen and closes the port.

#include "fpanelhost.h"
#include "fpkeyscanner.h"

#include <zivereraz.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CFPMenuScope;

struct FPanelPortConfig {
    uint32_t port = 3;
    std::string device; // used instead of the number when not empty
    uint32_t baudRate = 19200;
    uint32_t setPowerUp = 0;
};

// The board as the panel reads it (the main channel).
struct FPanelBoard {
    // The channel position as a frame number.
    std::function<int32_t()> position;
    // The level of channel pair 0..3 (0 without a level).
    std::function<uint32_t(int pair)> pairLevel;
};

class FPanelRunner
{
public:
    static constexpr int kLeds = 4;
    static constexpr int kImageSize = 80;

    FPanelRunner(FPanelHost &host, FPanelBoard board, const std::atomic<bool> &running);
    ~FPanelRunner();

    // Runs until the run flag clears. onPort receives each newly opened
    // handle (and -1 when it is closed); onPowerUpDone is called once the
    // power-up screen was written. Returns 0.
    uint32_t run(const FPanelPortConfig &config, const std::function<void(KVHANDLE)> &onPort,
                 const std::function<void()> &onPowerUpDone);

    // One key pass on an open handle; false when the line is gone.
    bool keyPass(KVHANDLE port);
    // One LED pass: sends the LEDs whose band changed.
    void lcdThreadSetMeters();
    // The display image after the last pass.
    const char *image() const { return m_image; }
    CFPMenuScope *menu() const { return m_menu.get(); }

private:
    KVHANDLE openPort(const FPanelPortConfig &config);
    bool waitForRetry();
    static bool waitReadable(KVHANDLE port, int timeoutMs);
    bool readKeys(KVHANDLE port);
    void dispatchKey(uint8_t key);
    void drawPass();
    void waitForLayout();

    FPanelHost &m_host;
    FPanelBoard m_board;
    const std::atomic<bool> &m_running;
    std::unique_ptr<CFPMenuScope> m_menu;
    FPKeyScanner m_scanner;
    char m_image[kImageSize];
    uint32_t dwLastLevel[kLeds];
};
