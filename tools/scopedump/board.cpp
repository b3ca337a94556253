/*
 * Runs the simulated board for the tool and reads back what it shows. open() stores the input,
 * resets the simulator and opens the one channel whose handle the other methods use. Settings and
 * queries travel as MEDIACMD blocks, and larger answers come back in the same buffer, behind the
 * block's head. Time moves only when scope() advances it, so settings made beforehand are in force
 * for the frames it lets pass.
 */
#include "board.h"

#include <boardclient.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kStartMs = 1000000;
constexpr size_t kStructureRoom = 117544;
// The words of an active-region set: left and right in extra2 and extra3,
// top and bottom in value2 and value3.
constexpr uint32_t kRegionMask = MCMD_MASK_VALUES | MCMD_VALID_INDEX;
// What MCV_BOARD_SELECT answers while a file is playing.
constexpr int32_t kBoardFromFile = 4;
constexpr uint32_t kIntensity = 50;
constexpr int32_t kPanelExtra1 = 500;
// Replaces the caller's quality when the path ends in .v210.
constexpr int kGrabRawQuality = 101;

// Fits avSetMode to the client's callback form; the untyped handle is the address of a Board's
// m_handle.
int64_t sendOn(void *handle, MEDIACMD *cmd)
{
    return avSetMode(static_cast<uint64_t *>(handle), cmd);
}

// Four exact names, or anything that starts with "avsync:". A file called ramp counts as the
// pattern unless given with a directory, as in "./ramp".
bool isPattern(const std::string &s)
{
    return s == "bars75" || s == "bars100" || s == "ramp" || s == "moving" || s.rfind("avsync:", 0) == 0;
}

} // namespace

bool Board::open(const std::string &source, std::string *error)
{
    // The tool runs the board on its own clock: every run sees frame 0 first.
    pontelSimSetTime(kStartMs);
    // The path comes without a prefix, since "file:" is added here.
    const std::string input = isPattern(source) ? source : "file:" + source;
    // Stored before the reset and the open, so both run with the new input in place.
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.c_str()), nullptr, 1);
    felmarSimReset();
    m_handle = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    if (!m_handle) {
        *error = "the board did not open";
        return false;
    }
    felmarSimSettle();
    if (!isPattern(source)) {
        // An unreadable file runs no input: the board has no signal.
        if (client().value(MCV_BOARD_SELECT, MCMD_MASK_VALUE) != kBoardFromFile) {
            *error = "cannot play " + source;
            // The channel is open by now; the destructor closes it.
            return false;
        }
    }
    return true;
}

board::Client Board::client()
{
    // The client works through the address of m_handle, so it must not outlive this Board.
    return board::Client(sendOn, &m_handle);
}

bool Board::send(MEDIACMD *cmd)
{
    return avSetMode(&m_handle, cmd) >= 0;
}

Board::~Board()
{
    if (m_handle)
        avClose(&m_handle);
}

// Sets the panel first, lets frames pass so that it is drawn with the new record, then asks for
// the structure and copies the planes. The outputs are filled step by step: on failure some may
// already have changed.
bool Board::scope(int32_t type, uint32_t flags, int width, int height, int32_t *answeredType,
                  std::vector<uint8_t> *structure, std::vector<PanelPlane> *planes, int frames)
{
    board::PanelRecord record;
    record.type = uint32_t(type);
    record.flags = flags;
    record.intensity = kIntensity;
    record.extra1 = kPanelExtra1;
    record.size = board::packPair(width, height);
    if (client().panelRecord(record) < 0)
        return false;
    // At least one frame passes, even for 0 or a negative count. Settling after each one finishes
    // its work before the next arrives.
    for (int i = 0; i < std::max(1, frames); ++i) {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
    }

    // One buffer serves both ways: the query goes out in the head and the structure comes back
    // behind it.
    std::vector<uint8_t> request(MEDIACMD_HEAD_BYTES + 2 * kStructureRoom, 0);
    auto *cmd = reinterpret_cast<MEDIACMD *>(request.data());
    board::structureQuery(cmd, uint32_t(request.size()), 0, width, height);
    if (avSetMode(&m_handle, cmd) < 0)
        return false;
    *answeredType = cmd->value;
    // The answered size includes the head, so a size of head plus 64 gives 64 bytes. The maximum
    // turns a size below the head into an empty structure instead of a reversed range.
    structure->assign(request.begin() + MEDIACMD_HEAD_BYTES,
                      request.begin() + std::max<uint32_t>(cmd->size, MEDIACMD_HEAD_BYTES));
    planes->clear();
    for (int32_t p = 0;; ++p) {
        PanelPlane plane;
        // The first call, without a buffer, only asks for the byte count; the second fills the
        // plane. A negative count marks the end of the planes.
        const int64_t bytes = felmarSimPanelPlane(0, p, &plane.info, nullptr, 0);
        if (bytes < 0)
            break;
        plane.bytes.resize(size_t(bytes));
        felmarSimPanelPlane(0, p, &plane.info, plane.bytes.data(), plane.bytes.size());
        planes->push_back(std::move(plane));
    }
    return !planes->empty();
}

bool Board::monitorPair(int32_t pair)
{
    // Zero counts as a refusal here, whereas send() refuses only on negative answers.
    return client().set(MCV_AUDIO_MONITOR_PAIR, pair) > 0;
}

bool Board::activeRegion(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // For a whole 1920 by 1080 picture the values are 0, 1920, 0 and 1080, as right and bottom lie
    // one past the last pixel.
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_ACTIVE_REGION, kRegionMask);
    cmd.extra2 = left;
    cmd.extra3 = right;
    cmd.value2 = top;
    cmd.value3 = bottom;
    return avSetMode(&m_handle, &cmd) >= 0;
}

bool Board::receiveIp()
{
    constexpr int32_t kVideo = 0x1000, kAudio = 0x2000, kAnc = 0x4000;
    constexpr int32_t kPtpClock = 0x20000, kDomain = 127;
    if (avSetActiveBoard(1) != 0)
        return false;
    struct Flow {
        int32_t kind;
        const char *destination;
        int32_t port;
    };
    const Flow flows[] = {{kVideo, "239.100.0.1", 5004}, {kAudio, "239.100.1.1", 5006}, {kAnc, "239.100.2.1", 5008}};
    // Each flow is a set of its own; a refusal stops here and leaves the earlier flows in place.
    for (const Flow &f : flows) {
        MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_IP_FLOW, MCMD_MASK_IP_SET);
        cmd.value = f.kind;
        cmd.extra1 = 0;
        cmd.extra3 = 0;
        cmd.value2 = f.port;
        cmd.value3 = f.port;
        cmd.index = 2 | 2 << 16; // one stereo audio flow
        std::memset(cmd.text, 0, sizeof cmd.text);
        size_t at = 0;
        // Packs three strings back to back, each with its terminating zero. An 11-character
        // destination puts the second at offset 12, and that one's 13 characters put the third at
        // 26.
        for (const char *text : {f.destination, "198.51.100.20", "198.51.100.2"}) {
            std::strcpy(cmd.text + at, text);
            at += std::strlen(text) + 1;
        }
        if (avSetMode(&m_handle, &cmd) < 0)
            return false;
    }
    MEDIACMD clock = mediaCmdValue(MCMD_SET_VALUE, MCV_IP_CLOCK, MCMD_MASK_IP_SET);
    clock.value = kPtpClock;
    clock.value3 = kDomain;
    return avSetMode(&m_handle, &clock) >= 0;
}

bool Board::grab(const std::string &path, int quality)
{
    // The suffix test is case-sensitive and needs a name before it: "a.v210" passes, ".v210" alone
    // does not.
    const bool v210 = path.size() > 5 && path.compare(path.size() - 5, 5, ".v210") == 0;
    return client().grab(path.c_str(), path.size(), v210 ? kGrabRawQuality : quality);
}

// The samples per pixel come from the answer: an extra1 of 7680 at width 1920 gives 7680 / 2 /
// 1920 = 2, which is also the value used when either number is not positive.
bool Board::lineData(int row, int32_t *format, int *samplesPerPixel, std::vector<uint16_t> *samples)
{
    HKXVIDEO video{};
    avGetInfo(&m_handle, 1, AV_INFO_VIDEO, &video);
    const size_t words = size_t(video.width) * 2;
    // Room for two 16-bit words per pixel, 7680 bytes at width 1920. It is never smaller than a
    // full MEDIACMD, because the buffer is used as one below.
    std::vector<uint8_t> request(std::max<size_t>(MEDIACMD_BYTES, MEDIACMD_HEAD_BYTES + words * 2), 0);
    MEDIACMD head = mediaCmdGet(MCV_LINE_DATA, MCMD_MASK_VALUES);
    head.size = uint32_t(MEDIACMD_HEAD_BYTES + words * 2);
    head.index = int32_t(words);
    head.value = 0;
    head.value2 = row;
    // The rows form a half-open range, so this asks for exactly one.
    head.value3 = row + 1;
    // Only the head is copied, as the samples are answered directly behind it.
    std::memcpy(request.data(), &head, MEDIACMD_HEAD_BYTES);
    auto *cmd = reinterpret_cast<MEDIACMD *>(request.data());
    if (avSetMode(&m_handle, cmd) <= 0 || cmd->value == -1)
        return false;
    *format = cmd->extra3;
    *samplesPerPixel = cmd->extra1 > 0 && video.width > 0 ? cmd->extra1 / 2 / video.width : 2;
    samples->resize(words);
    std::memcpy(samples->data(), request.data() + MEDIACMD_HEAD_BYTES, words * 2);
    return true;
}
