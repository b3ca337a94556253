// Float audio samples (full scale at -1 and +1) as the readers take them: a
// sample that is not a number counts as silence, and a file holding such
// samples is named once in the log. The readers write the line with their
// own log function: the file's path, ": ", then kNanLogText.
#pragma once

#include <cstddef>
#include <cstdint>

namespace floatsamples {

// What the log line says after the file's path.
constexpr const char *kNanLogText = "samples that are not a number read as silence";

// A sample (32- or 64-bit float) as a 32-bit word: scaled to the word's range, rounded to the
// nearest and saturated (1.0 and beyond give the largest word, never a
// wrapped negative); not a number gives 0.
int32_t toWord(double value);
bool isNan(double value);

// Sets the samples that are not a number to 0; returns how many there were.
size_t silenceNan(float *samples, size_t count);
size_t silenceNan(double *samples, size_t count);

// The samples that were not a number in one file. add() is true once, when
// the first of them is counted: the caller then writes the log line.
class NanTally {
public:
    bool add(uint64_t found)
    {
        m_count += found;
        if (found == 0 || m_told)
            return false;
        m_told = true;
        return true;
    }
    uint64_t count() const { return m_count; }

private:
    uint64_t m_count = 0;
    bool m_told = false;
};

} // namespace floatsamples
