// The controls of triska_test.h, built into the tests' copy of the library
// only.
#include "testhooks.h"
#include "triska_test.h"

uint32_t triskaTestLiveFrames(void)
{
    return triskahooks::liveFrames();
}
