#pragma once

// The IP settings file (".ipp"): a text copy of the IP configuration keys of
// every I/O channel, written from and read into the configuration store.

#include <QByteArray>
#include <QStringList>

namespace ippfile {

// The file's first line; a file is an IP settings file when its first line
// begins with it (compared without regard to case).
inline constexpr char kHeader[] = "[KorvaneIpConfig]";

// The whole file for channels 0 to channels - 1 with audioFlows flows per
// direction (1 to 8), from the store.
QByteArray write(int channels, int audioFlows);

// True when the line is the file's header.
bool isHeader(const QByteArray &line);

enum class ReadEnd {
    Complete,      // every line was read
    SectionBelow,  // a section numbered below the first ended reading
};

// Applies the lines after the header to the store (not saved). Lines may end
// in "\n" or "\r\n"; a line longer than 4095 bytes is skipped.
// A number out of its key's range (a port above 65535, anything beyond
// 32 bits, no number at all) is refused, not stored: one line per value
// goes to the log and to refused.
ReadEnd read(const QByteArray &afterHeader, QStringList *refused = nullptr);

} // namespace ippfile
