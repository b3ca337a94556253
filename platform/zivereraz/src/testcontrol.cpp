// Resetting the whole library between tests.
#include "export.h"
#include "internal.h"
#include "zivereraz_test.h"

ZIV_EXPORT void zivTestReset(void)
{
    ziv::storeReset();
    ziv::logReset();
    ziv::eventLogReset();
    ziv::clockReset();
    ziv::coldCacheReset();
}
