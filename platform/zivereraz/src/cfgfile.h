// Store files: the XML form of a configuration tree, read with every
// problem logged, and written atomically.
//
// <?xml version="1.0" encoding="UTF-8"?>
// <kvconfig version="1">
//   <key name="HKX">
//     <key name="Panel">
//       <dword name="BaudRate">9600</dword>
//       <string name="Port">ttyS0</string>
//       <string name="Raw" encoding="hex">0d0a</string>
//     </key>
//   </key>
// </kvconfig>
//
// Entries keep the tree's order. A string that XML cannot carry as text
// (control characters, carriage returns, malformed UTF-8) is written as hex
// bytes, so that any XML reader can read every file we write.
#pragma once

#include "cfgtree.h"

#include <string>

namespace ziv {

// Reads the file at path into tree, a new default tree. A missing file
// leaves it as it is. A file that cannot be read or parsed is logged, moved
// aside as "<path>.corrupt-<date>-<time>[-n]" and also leaves it as it is.
// Entries that break the store's rules are logged and skipped.
void loadTree(const std::string &path, CfgTree &tree);

// The file's text for the tree.
std::string serialiseTree(const CfgTree &tree);

// Replaces the file at path by data through a temporary file in the same
// folder (flushed, renamed, folder flushed). failBeforeRename stops after
// the temporary file is written, as a crash would. False on any failure,
// with the old file untouched; the reason is logged.
bool writeFileAtomically(const std::string &path, const std::string &data, bool failBeforeRename);

} // namespace ziv
