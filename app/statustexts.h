#pragma once

// Texts of the status view's caption and reference cells.

#include <QString>

// Caption-channel cell: "608 CC " and the channel numbers, then "708 CC";
// "<unknown>" for captions without a mask, "N/A" without captions.
QString captionChannelText(int value, int mask);
// Reference source code to its name; "???" for anything else.
QString referenceText(int code);
