/*
 * Reads the simulated board's journal back as the command blocks it received, picks the set
 * commands out of them, and scripts the answer the board gives for a value id.
 */
#include "scopetest.h"

std::vector<MEDIACMD> blocksReceived()
{
    std::vector<MEDIACMD> blocks;
    for (size_t i = 0; i < felmarSimJournalCount(); ++i) {
        FELMAR_SIM_BLOCK entry{};
        // An entry that can't be read is left out, so the result may be shorter than the journal.
        if (felmarSimJournalEntry(i, &entry) == 0)
            blocks.push_back(entry.received);
    }
    return blocks;
}

std::vector<MEDIACMD> setsReceived(uint32_t valueId)
{
    std::vector<MEDIACMD> sets;
    for (const MEDIACMD &cmd : blocksReceived())
        if (cmd.command == MCMD_SET_VALUE && (valueId == 0 || cmd.valueId == valueId))
            sets.push_back(cmd);
    return sets;
}

void scriptValue(uint32_t valueId, int32_t value, int32_t value2, int32_t value3, uint32_t words)
{
    FELMAR_SIM_ANSWER answer{};
    answer.words = words;
    answer.value = value;
    answer.value2 = value2;
    answer.value3 = value3;
    answer.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(valueId, &answer);
}
