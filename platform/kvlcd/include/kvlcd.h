/*
 * kvlcd - the serial front panel: a display of 4 rows of 20 characters,
 * four two-level LEDs and six keys.
 *
 * One port is open at a time per process; every call after the open goes
 * to it. The line runs raw (8 data bits, no parity, no flow control) at the
 * speed given to the open call.
 *
 * Line protocol towards the panel: one ASCII record per call, each ending
 * in "\r\n":
 *   "C"                          clear the display
 *   "T" row(0-3) text(20 chars)  show a row ("T0" then exactly 20 characters)
 *   "L" led(0-3) "," first "," second   drive an LED (decimal levels 0-100)
 *   "B"                          keep what shows as the power-up screen
 *   "K"                          ask for key packets
 * A row identical to what the panel shows already (since the last clear or
 * open) is not sent again. Characters outside printable ASCII go as '?'.
 *
 * The panel answers with 7-byte key packets 'X', 0x03, -, key bits, -, -, -
 * that the caller reads from the returned handle (kvOSSerialGetStat and
 * kvOSSerialRead of the utility library).
 *
 * Results: the open calls return the serial handle or -1; the others 0 on
 * success, -1 when no port is open or the line refuses the record.
 * All functions may be called from any thread.
 *
 * Link with -lkvlcd.
 */
#ifndef KVLCD_H
#define KVLCD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens port n as /dev/ttyS<n-1> (port 0 is refused). */
intptr_t lcdOpenCom(uint32_t port, uint32_t baudRate);
/* Opens a named serial device. */
intptr_t lcdOpenComString(const char *device, uint32_t baudRate);
int lcdClear(void);
int lcdSendText(uint32_t row, uint32_t column, const char *text, uint32_t length);
int lcdSetLED(uint32_t led, uint32_t first, uint32_t second);
int lcdStoreAsBoot(void);
int lcdReadKeyPress(uint32_t flags);
int lcdCloseCom(void);

#ifdef __cplusplus
}
#endif

#endif
