#include "pages.h"
#include "video/captions.h"
#include "video/colour.h"

#include <timecode.h>

#include <cstdarg>
#include <cstdio>

namespace felmar {

std::string formatText(const char *f, ...)
{
    char text[256];
    va_list args;
    va_start(args, f);
    std::vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}

namespace {

using namespace pagecolour;

// HH:MM:SS:FF of the timecode's own rate, as the status view writes it.
constexpr uint32_t kTimecodeText = 0x32100;
// The simulated link carries no transmission errors: its CRC and EDH
// counters stay at zero.
constexpr uint32_t kLinkErrors = 0;
// The board's video inputs (MCV_VIDEO_INPUT value).
constexpr int32_t kInputSdi1 = 0x100, kInputSdi2 = 0x4000, kInputHdmi = 0x100000;
// Audio embedded in the link: four channels to a group.
constexpr unsigned kChannelsPerGroup = 4;
// Why an input cannot play, on lines no longer than the status lines.
constexpr size_t kReasonColumns = 40;

std::string timecodeText(const TimecodeFacts &t)
{
    if (t.frame < 0)
        return "N/A";
    char text[TC2_STRING_BUFFER_SIZE] = {};
    tc2String(uint32_t(t.frame), t.type | kTimecodeText, text);
    return text;
}

std::string rateText(const VIDSIGNALRASTER &r)
{
    if (r.scale == 0)
        return "?";
    const double fps = double(r.rate) / r.scale;
    return r.scale == 1 ? formatText("%u", r.rate / r.scale) : formatText("%.2f", fps);
}

// Sampling structure of the payload ID's third byte (low nibble).
const char *samplingText(uint32_t code)
{
    static const char *const kNames[] = {"YCBCR 4:2:2", "YCBCR 4:4:4", "GBR 4:4:4", "YCBCR 4:2:0",
                                         "YCBCRA 4:2:2:4", "YCBCRA 4:4:4:4", "GBRA 4:4:4:4", "RESERVED",
                                         "YCBCRD 4:2:2:4", "YCBCRD 4:4:4:4", "GBRD 4:4:4:4"};
    return code < sizeof kNames / sizeof *kNames ? kNames[code] : "RESERVED";
}

// The serial link the format needs.
const char *linkText(const VIDSIGNALRASTER &r)
{
    const double fps = r.scale ? double(r.rate) / r.scale : 0;
    const double pixels = double(r.width) * r.height * fps;
    if (r.height <= 576)
        return "SD-SDI 270M";
    if (pixels <= 1920.0 * 1080 * 30.001)
        return "HD-SDI 1.5G";
    if (pixels <= 1920.0 * 1080 * 60.001)
        return "3G-SDI";
    if (pixels <= 4096.0 * 2160 * 30.001)
        return "6G-SDI";
    return "12G-SDI";
}

const char *inputText(int32_t input)
{
    switch (input) {
    case kInputSdi1: return "SDI 1";
    case kInputSdi2: return "SDI 2";
    case kInputHdmi: return "HDMI";
    default: return "?";
    }
}

// The channels the sound carries, in groups of four as the link embeds them.
std::string audioText(unsigned channels)
{
    if (channels == 0)
        return "AUDIO: NONE";
    const unsigned lastGroup = (channels + kChannelsPerGroup - 1) / kChannelsPerGroup;
    return lastGroup == 1 ? formatText("AUDIO: GROUP 1, %u CH", channels)
                          : formatText("AUDIO: GROUPS 1-%u, %u CH", lastGroup, channels);
}

// What the frame's caption packets carry: a CEA-708 caption distribution
// packet (whose caption data may hold CEA-608 pairs as well) or CEA-608
// packets of their own; the board's caption status reads the same packets.
std::string captionText(const std::vector<AncPacket> &anc)
{
    const auto [cdp, cea608] = captionPackets(anc);
    if (!cdp && !cea608)
        return "CAPTIONS: NONE";
    std::string text = "CAPTIONS:";
    if (cdp)
        text += " 708 CDP";
    if (cea608)
        text += " 608";
    return text;
}

std::string vpidText(int32_t v)
{
    const uint32_t u = uint32_t(v);
    return formatText("%02X %02X %02X %02X", u >> 24, u >> 16 & 0xFF, u >> 8 & 0xFF, u & 0xFF);
}

// Words of `text` on lines of at most `columns` characters (a longer word
// on a line of its own).
std::vector<std::string> wrapped(const std::string &text, size_t columns)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const size_t end = space == std::string::npos ? text.size() : space;
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The primaries the board shows in: the set-up's choice, or with "Auto"
// the picture's own matrix (BT.2020 kept, else the raster's).
std::string primariesText(const BoardFacts &b)
{
    switch (b.colourSpace & ~kSpaceFullRgb) {
    case kSpace601: return "BT.601";
    case kSpace709: return "BT.709";
    case kSpace2020: return "BT.2020";
    case kSpaceP3In2020: return "DCI P3";
    case kSpaceDisplayP3In2020: return "DISPLAY P3";
    default:
        if (b.picture && b.picture->rasterMatrix == "BT.2020")
            return "BT.2020";
        return b.raster.height <= 576 ? "BT.601" : "BT.709";
    }
}

std::string transferText(int32_t transfer)
{
    switch (transfer) {
    case kTransferPq: return "PQ";
    case kTransferHlg: return "HLG";
    default: return "SDR";
    }
}

// The colour in use, and for a file's picture: its size and shape, how it
// was put on the raster, the conversion it took, and the tags that name
// another colour than the one shown.
void colourLines(const BoardFacts &b, PageLines *lines)
{
    const std::string primaries = primariesText(b), transfer = transferText(b.colourTransfer);
    lines->push_back({"PRIMARIES: " + primaries + "  TRANSFER: " + transfer, kText});
    if (!b.picture)
        return;
    const PictureFacts &p = *b.picture;
    const bool square = p.sarNum <= 0 || p.sarNum == p.sarDen;
    lines->push_back({formatText("FILE PICTURE: %dx%d", p.width, p.height) +
                          (square ? "" : formatText(" SAR %d:%d", p.sarNum, p.sarDen)) +
                          (p.interlaced ? " INTERLACED" : ""),
                      kText});
    if (p.scaled)
        lines->push_back({formatText("SCALED TO %dx%d IN BLACK BARS", p.placedWidth, p.placedHeight), kWarn});
    else if (p.placedX != 0 || p.placedY != 0 || uint32_t(p.placedWidth) != b.raster.width ||
             uint32_t(p.placedHeight) != b.raster.height)
        lines->push_back({"PLACED 1:1 IN A BLACK BORDER", kText});
    if (p.fileMatrix != p.rasterMatrix)
        lines->push_back({p.fileMatrix + " FILE ON A " + p.rasterMatrix + " RASTER", p.rgb ? kText : kWarn});
    if (p.rangeConverted)
        lines->push_back({"FULL-RANGE FILE ON A STUDIO RASTER", kWarn});
    if (!p.primariesTag.empty() && p.primariesTag != primaries)
        lines->push_back({"FILE TAGGED " + p.primariesTag + ", SHOWN AS " + primaries, kWarn});
    if (!p.transferTag.empty() && p.transferTag != transfer)
        lines->push_back({"FILE TAGGED " + p.transferTag + ", SHOWN AS " + transfer, kWarn});
}

std::string lostText(uint32_t ms)
{
    const uint32_t s = ms / 1000;
    return formatText("LOST %02u:%02u:%02u.%u AGO", s / 3600, s / 60 % 60, s % 60, ms / 100 % 10);
}

} // namespace

PageLines statusLines(const BoardFacts &b, const std::vector<AncPacket> &anc)
{
    PageLines lines;
    lines.push_back({"STATUS", kTitle});
    if (!b.signal) {
        lines.push_back({"NO SIGNAL", kBad});
        if (!b.faultInput.empty()) {
            // The chosen input itself plays nothing: say which and why.
            lines.push_back({"INPUT NOT PLAYABLE", kBad});
            lines.push_back({b.faultInput, kWarn});
            for (const std::string &part : wrapped(b.faultReason, kReasonColumns))
                lines.push_back({part, kWarn});
        }
        lines.push_back({lostText(b.lostForMs), kBad});
        lines.push_back({"SYSTEM: " + b.systemName + formatText(" (0x%08X)", uint32_t(b.systemFormat)), kDim});
        lines.push_back({"REF: " + std::string(b.referenceLocked ? b.referenceText : "UNLOCKED"),
                         b.referenceLocked ? kText : kWarn});
        return lines;
    }
    const VIDSIGNALRASTER &r = b.raster;
    lines.push_back({"FORMAT: " + b.inputName + formatText(" (0x%08X)", uint32_t(b.inputFormat)), kText});
    lines.push_back({formatText("RATE: %s FPS ", rateText(r).c_str()) + (r.interlaced ? "INTERLACED" : "PROGRESSIVE") +
                         formatText(" %ux%u", r.width, r.height),
                     kText});
    const std::string sampling = b.vpid != -1 ? samplingText(uint32_t(b.vpid) >> 8 & 0xF) : "?";
    lines.push_back({formatText("COLOUR: %s, %d-BIT", sampling.c_str(), b.bitDepth), kText});
    colourLines(b, &lines);
    if (b.vpid != -1)
        lines.push_back({"VPID: " + vpidText(b.vpid) + (b.vpidB > 0 ? "  B: " + vpidText(b.vpidB) : ""), kText});
    else
        lines.push_back({"VPID: NONE", kWarn});
    lines.push_back({formatText("LINK: %s, %s", linkText(r), inputText(b.videoInput)), kText});
    lines.push_back({"REF: " + std::string(b.referenceLocked ? b.referenceText : "UNLOCKED"),
                     b.referenceLocked ? kGood : kWarn});
    lines.push_back({"LTC: " + timecodeText(b.ltc) + "  VITC: " + timecodeText(b.vitc), kText});
    lines.push_back({"ATC LTC: " + timecodeText(b.atcLtc) + "  ATC VITC: " + timecodeText(b.atcVitc), kText});
    lines.push_back({formatText("CRC Y: %u  CRC C: %u  EDH: %u", kLinkErrors, kLinkErrors, kLinkErrors), kGood});
    lines.push_back({audioText(b.audioChannels), kText});
    if (b.soundGaps)
        lines.push_back({formatText("SOUND GAPS: %llu, FILE DECODES LATE", (unsigned long long)b.soundGaps), kWarn});
    lines.push_back({b.ancFile.empty() ? formatText("ANC: %zu PACKETS/FRAME", anc.size()) : "ANC: WORDS FROM A FILE",
                     kText});
    lines.push_back({captionText(anc) + (b.afd ? formatText("  AFD: %X %X", uint32_t(b.afdCode), uint32_t(b.afdBar)) : ""),
                     kText});
    return lines;
}

void drawStatusPage(const Layout &l, const BoardFacts &b, const std::vector<AncPacket> &anc, Plane *out)
{
    startPage(out, l.panelW, l.panelH);
    drawTextPage(out, statusLines(b, anc));
}

} // namespace felmar
