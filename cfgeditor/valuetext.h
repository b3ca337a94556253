#pragma once

#include <QString>

#include <optional>

// Texts of DWORD values as the editor shows and reads them.

// The "Value" cell of the value list and of a search result: "(0x0000001e)\t30".
QString dwordListText(quint32 value);

// The edit line: "30" in decimal display, "0x0000001e" in hex display.
QString dwordEditText(quint32 value, bool hex);

// Reads an edit-line text back. In hex display the first two characters (the
// "0x" the input mask puts there) are dropped and the rest is read as hex.
// Nothing for a text that is not a number or does not fit in 32 bits.
std::optional<quint32> parseDwordText(const QString &text, bool hex);
