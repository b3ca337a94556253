#pragma once

// The front panel's fixed screens: 0 start, 1 closed, -1 power-up, -2 the
// partner's power-up. Clears the display, sends the four rows and, for 0
// and 1, the four LEDs; the power-up screens are stored in the panel.
// Returns 0, or -1 for another number (the display is then left clear).
int fpanelShowScreen(int screen);
