// libfelmar is the simulator's static core linked whole; its entry points
// carry default visibility in felmar.h and felmar_sim.h.
#include "felmar_sim.h"
