// The board's pages of the signal: the status page, the two IP timing
// views, the stream information and the ANC monitor. Each is a list of
// lines (what tests read) drawn over the whole panel; the IP timing views
// add their graphs.
#pragma once

#include "engine/boardfacts.h"
#include "engine/pagetext.h"
#include "engine/structures.h"
#include "video/frame.h"

#include <vector>

namespace felmar {

// Status (12): format, rate and scan, colour, payload ID, link, reference,
// timecodes, error counts, the audio and captions the signal carries and
// its ANC packets; without a signal "NO SIGNAL" and how long ago it was lost.
PageLines statusLines(const BoardFacts &board, const std::vector<AncPacket> &anc);
void drawStatusPage(const Layout &layout, const BoardFacts &board, const std::vector<AncPacket> &anc, Plane *out);

// Stream Info (32): the receive flows of the IP set-up.
PageLines streamLines(const BoardFacts &board, uint32_t frame);
void drawStreamPage(const Layout &layout, const BoardFacts &board, uint32_t frame, Plane *out);

// ANC Monitor (18): one row per packet type the frame carries; while the
// script answers the ancillary data with a file's words, the file's name.
PageLines ancLines(const std::vector<AncPacket> &packets, const std::string &ancFile = {});
void drawAncPage(const Layout &layout, const std::vector<AncPacket> &packets, const std::string &ancFile, Plane *out);

// IP Timing (16, the arrival graph) and IP Timing Alt (17, the interval
// histogram and TRoffset over time), iptimingpages.cpp. The page returns
// the texts it wrote, each whole and within the panel.
PageLines ipTimingLines(const BoardFacts &board, uint32_t frame, bool alt);
PlacedTexts drawIpTimingPage(const Layout &layout, const BoardFacts &board, uint32_t frame, bool alt, Plane *out);

// Texts shared by the pages.
std::string formatText(const char *f, ...) __attribute__((format(printf, 1, 2)));
// The IP pages' figures come from a model of the sender, not from packets
// received: each page says so under its title.
PageLine simulatedSenderLine();

} // namespace felmar
