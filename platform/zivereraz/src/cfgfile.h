// Store files on disk: read with every problem logged, written atomically,
// and never through a link or over a file the user did not mean the store
// to replace.
//
// The store reads, writes, renames and deletes only regular files that the
// user owns, by their own name: a symbolic link at a store's name is never
// followed, written through or renamed. A file the store cannot open for
// reading is left alone and never saved over; a file whose owner may not
// write it is never replaced.
#pragma once

#include "cfgtree.h"

#include <cstdint>
#include <string>

namespace ziv {

// The largest store file the store reads, and so the largest it writes.
constexpr uint64_t kMaxFileBytes = 64 * 1024 * 1024;

enum class LoadResult {
    Read,     // read (entries the tree cannot take are kept)
    Missing,  // no file: the tree is left as it is
    SetAside, // could not be parsed: moved aside as "<path>.corrupt-<date>-<time>[-n]" (aside)
    Blocked,  // could not be opened for reading: left alone; reason says why
};

// What a load goes on with when the file cannot be used, for its log line.
enum class LoadFor {
    Open, // the tree starts as a new file's
    Save, // a save writes the tree in memory in its place
};

// What a load found besides the tree.
struct LoadReport {
    std::string reason;         // SetAside, Blocked: why
    std::string aside;          // SetAside: the set-aside copy ("" when it could not be moved)
    std::size_t duplicates = 0; // Read: values that the file holds more than once
    std::string firstDuplicate; // the first of them, for the user: "Port" under "HKX\NetServer"
};

// Reads the file at path into tree, a new default tree, after removing the
// file's stale temporaries (of saves that were killed). Anything but Read
// leaves the tree as it is. For an open, every problem is logged; a save's
// reload logs only what it does with a file it cannot use.
LoadResult loadTree(const std::string &path, CfgTree &tree, LoadReport &report,
                    LoadFor purpose = LoadFor::Open);

// Replaces the file at path by data through a locked temporary file in the
// same folder (flushed, renamed, folder flushed). Refused, with nothing
// written, when data is above kMaxFileBytes or the file at path is not one
// the user may replace (a link, not a regular file, another user's, one
// that its owner may not read or write). False on any failure, with
// the old file untouched; the reason is logged and given in failure, in
// words a user can be shown ("write failed (File too large)").
bool writeFileAtomically(const std::string &path, const std::string &data, std::string &failure);

} // namespace ziv
