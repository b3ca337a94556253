/*
 * libgrisk: timecode conversions for the media-file plug-ins.
 *
 * The library exports tc2Maximum, tc2Range, tc2String, tc2Frame, ub2String
 * and ub2Value with C linkage, the very functions (and type words) the main
 * program exports; they are declared and documented in timecode.h. A plug-in
 * links libgrisk so that it works in any process, with or without the
 * program.
 */
#ifndef GRISK_H
#define GRISK_H

#include <timecode.h>

#endif
