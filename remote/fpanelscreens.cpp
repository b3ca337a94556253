/*
 * Looks a screen number up in a fixed table and sends the entry's text, LED levels and store
 * request to the panel; FPanelRunner passes setPowerUp negated, so a setting of 2 selects entry
 * -2.
 */
#include "fpanelscreens.h"

#include <kvlcd.h>

namespace {

constexpr int kScreenRows = 4;
constexpr int kLeds = 4;
constexpr uint32_t kScreenRowWidth = 20;

struct Led {
    uint32_t first, second;
};

struct Screen {
    int number;
    // Sent with a fixed length of 20 whatever the literal holds, so each row must be padded to
    // that width.
    const char *rows[kScreenRows];
    bool hasLeds;
    Led leds[kLeds];
    bool storeAsBoot;
};

// Rows are exactly 20 characters; web addresses centred.
const Screen kScreens[] = {
    {0,
     {"www.viremoscope.com ", "   Starting . . .   ", "                    ",
      "  www.korvane.com   "},
     true,
     {{100, 0}, {66, 33}, {33, 66}, {0, 100}},
     false},
    {1,
     {"www.viremoscope.com ", "      (closed)      ", "                    ",
      "  www.korvane.com   "},
     true,
     {{100, 0}, {100, 0}, {0, 100}, {0, 100}},
     false},
    {-1,
     {"www.viremoscope.com ", "                    ", "Korvane Technologies",
      "  www.korvane.com   "},
     false,
     {},
     true},
    {-2,
     {"      Padrevo       ", "  KorvaneFerromont  ", "  www.padrevo.com   ",
      "  www.korvane.com   "},
     false,
     {},
     true},
};

} // namespace

int fpanelShowScreen(int screen)
{
    lcdClear();
    for (const Screen &s : kScreens) {
        if (s.number != screen)
            continue;
        for (uint32_t row = 0; row < kScreenRows; ++row)
            lcdSendText(row, 0, s.rows[row], kScreenRowWidth);
        // Comes after the rows, so the new text has been sent when the store is requested.
        if (s.storeAsBoot)
            lcdStoreAsBoot();
        if (s.hasLeds)
            for (uint32_t led = 0; led < kLeds; ++led)
                lcdSetLED(led, s.leds[led].first, s.leds[led].second);
        return 0;
    }
    return -1;
}
