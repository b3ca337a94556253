// The simulated board as scopedump drives it: one capture channel on the
// board's own clock, panel 0 set to a draw type.
#pragma once

#include <felmar_sim.h>

#include <cstdint>
#include <string>
#include <vector>

namespace board {
class Client;
}

struct PanelPlane {
    FELMAR_SIM_PLANE info{};
    std::vector<uint8_t> bytes;
};

class Board {
public:
    // Selects the source (a pattern name or a media-file path) and opens
    // the channel; false with a message when that fails.
    bool open(const std::string &source, std::string *error);
    ~Board();

    // Shows draw type/flags on panel 0 of the given size, lets `frames`
    // input frames pass and waits for its image; the answered type and
    // structure, and the planes.
    bool scope(int32_t type, uint32_t flags, int width, int height, int32_t *answeredType,
               std::vector<uint8_t> *structure, std::vector<PanelPlane> *planes, int frames = 1);
    // Sends a command block (a set such as the picture's monitor mode);
    // false when the board refuses it.
    bool send(MEDIACMD *cmd);
    // The audio pair the audio scopes and the A/V sync display look at.
    bool monitorPair(int32_t pair);
    // The active picture region the scopes look at, in frame pixels, right
    // and bottom one past (the set the program's area selection sends).
    bool activeRegion(int32_t left, int32_t right, int32_t top, int32_t bottom);
    // Makes the board an IP video board receiving a video flow, an audio
    // and an ANC flow on example addresses, its clock PTP (domain 127).
    bool receiveIp();
    // Writes the current frame (JPEG at the quality, or v210).
    bool grab(const std::string &path, int quality);
    // One row of the current frame as the line-data value answers it.
    bool lineData(int row, int32_t *format, int *samplesPerPixel, std::vector<uint16_t> *samples);

private:
    // The board client on this channel.
    board::Client client();

    uint64_t m_handle = 0;
};
