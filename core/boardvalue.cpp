/*
 * Reads one board value as a plain number, so an answered -1 looks like no answer.
 */
#include "boardvalue.h"

#include "boardgateway.h"

int32_t boardValue(unsigned int valueId)
{
    return boardClient().value(valueId, MCMD_MASK_VALUES).value_or(-1);
}
