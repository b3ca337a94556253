#pragma once

// Small scope structures for the graticule painters' tests and goldens:
// each puts a few lines, boxes and texts at known places of a 320 x 240
// panel, so a test can check the painted pixels against the structure's
// own numbers.

#include "graticulestructs.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

constexpr int kWidth = 320, kHeight = 240;

template <class T>
std::vector<uint8_t> bytesOf(const T &s)
{
    std::vector<uint8_t> b(sizeof s);
    std::memcpy(b.data(), &s, sizeof s);
    return b;
}

template <size_t N>
void setText(char (&field)[N], const char *text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

inline KVVS_LINEF hline(double x1, double x2, double y)
{
    return KVVS_LINEF{x1, y, x2, y};
}

std::unique_ptr<KVVS_VECTOR> vector();
std::unique_ptr<KVVS_WAVEFORM> waveform();
std::unique_ptr<KVVS_HISTOGRAM> histogram();
std::unique_ptr<KVVS_CIE> cie();
std::unique_ptr<KVVS_AUDIOSCOPE> audioScope();
std::unique_ptr<KVVS_BARGAMUT> barGamut();
std::unique_ptr<KVVS_AUDMETER> audMeter();

} // namespace fixtures
