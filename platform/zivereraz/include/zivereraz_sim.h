/*
 * zivereraz simulator side - for the simulated board and the tests that
 * read what it writes; the programs never include this header.
 */
#ifndef ZIVERERAZ_SIM_H
#define ZIVERERAZ_SIM_H

#include "zivereraz.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The product's state folder, "$XDG_STATE_HOME/Korvane/" (created when
 * missing), where the simulators keep their journals. -1 when it cannot be
 * made or does not fit into size bytes. */
int zivStateDir(char *buffer, uint32_t size);

/* Path of the event file that the next event goes to (today's file). */
int zivEventLogPath(char *buffer, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif /* ZIVERERAZ_SIM_H */
