// The journal file of the simulated board: when felmar-journal.txt exists
// in the product's state folder at the first avOpen, every open, close and
// set block received is appended to it as one flushed line, so that a test
// outside the process can see what reached the board.
#pragma once

#include <mediacmd.h>

#include <cstdint>

namespace felmar {

// Each call takes the simulator's lock beforehand; the file is decided at
// the first open and kept for the process.
void journalOpen(uint32_t board, uint32_t videoMask, uint32_t audioMask, const char *name);
void journalClose();
// A set block as received, before the answer is written into it.
void journalSet(const MEDIACMD &cmd, uint32_t capacity);
// Forgets the decision, so the next open looks for the file again.
void journalReset();

} // namespace felmar
