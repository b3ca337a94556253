// The controls of kvlcd_test.h, built into the tests' copy of the library
// only.
#include "testhooks.h"
#include "kvlcd_test.h"

uint64_t lcdTestBytesSent(void)
{
    return kvlcdhooks::bytesSent();
}

uint64_t lcdTestRecordsDropped(void)
{
    return kvlcdhooks::recordsDropped();
}
