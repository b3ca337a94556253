#pragma once

// Frame grabs and still frames as the board layer takes them: the grab
// file's name and the MCV_FRAME_FILE blocks. GUI thread only.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <mediacmd.h>

// Longest path of a grab, with its terminator: the text field from byte 9.
inline constexpr int kGrabPathBytes = 4103;
// Longest still-frame path, with its terminator: the whole text field.
inline constexpr int kStillPathBytes = 4112;

// The next grab path, "<pictures>/Viremo/Input_<date>_<time>.jpg" (quality
// up to 100) or ".v210": when the path was used in this run (recorded in
// used) or exists, "_2", "_3", ... goes before the extension. Empty when
// the pictures folder is missing or the path does not fit.
QByteArray nextGrabPath(int quality, QSet<QByteArray> &used);

// Asks the board layer for a grab at quality into path (UTF-8) after making
// its folders. False (logged) when the path does not fit (nothing sent) or
// the board did not write the file.
bool sendFrameGrab(const QByteArray &path, int quality);

// Fills cmd's text with the whole still-frame path; false (logged) when it
// does not fit, which is never cut: a cut path names another file.
bool putStillPath(MEDIACMD &cmd, const QString &path);
