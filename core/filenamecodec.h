#pragma once
// File names as the file system holds them. A Linux name is any bytes; the
// toolkit decodes names with the locale's codec and leaves out of every
// listing a name that codec cannot decode, so that a still named in another
// encoding (a Latin-1 name under a UTF-8 or C locale) could be neither
// listed nor opened. installFileNameCodec() makes the locale codec UTF-8
// that keeps such bytes: a byte that is no part of valid UTF-8 decodes to
// the private-use character U+F780 + (byte - 0x80) and encodes back to that
// byte, so every name decodes and the decoded name opens the same file.
// Valid UTF-8 reads and writes as before (but for that range's own
// characters, which read as their bytes escaped). Called once at start, before any other
// thread runs.
class QTextCodec;

// Makes the codec the locale's where the locale's is UTF-8 (or plain
// ASCII, which the toolkit reads as UTF-8); a locale of a single-byte
// encoding already decodes every name and keeps its codec. Returns the
// locale's codec afterwards.
QTextCodec *installFileNameCodec();
