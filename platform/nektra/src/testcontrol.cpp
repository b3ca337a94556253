// The controls of nektra_test.h, built into the tests' copy of the library
// only.
#include "testhooks.h"
#include "nektra_test.h"

uint64_t nektraTestDecodedFrames(void)
{
    return nektrahooks::decodedFrames();
}
