// The XML form of a configuration tree:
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
// bytes, so that any XML reader can read every file we write. Whatever
// parseTree accepts, serialiseTree writes back so that parseTree reads the
// same tree again: entries it cannot take and comments are kept as their
// XML text.
#pragma once

#include "cfgtree.h"
#include "zivereraz.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ziv {

// Deepest element nesting a file may have: the root element, the deepest
// keys, their values and a little room for elements the store only keeps.
constexpr int kMaxXmlDepth = KVCFG_MAX_KEY_DEPTH + 8;

// Parses data (changed in place) into tree, a new default tree. False with
// reason for text that is no configuration file (nothing is added then).
// Entries the tree cannot take are kept; a value that the file holds more
// than once takes its last text (the earlier ones are dropped), and
// duplicates counts them, firstDuplicate naming the first. With file set,
// both are logged as coming from that file.
bool parseTree(std::string &data, CfgTree &tree, const std::string *file, std::string &reason,
               std::size_t &duplicates, std::string &firstDuplicate);

// The file's text for the tree, into out (its old text is dropped; its
// memory is reused).
void serialiseTree(const CfgTree &tree, std::string &out);

// The bytes a string value's text takes in the file.
std::size_t writtenTextBytes(std::string_view text);

} // namespace ziv
