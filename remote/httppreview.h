#pragma once

// Preview pictures in MEDIACMD blocks, and the folder of the event files
// that the HTTP commands serve.

#include <mediacmd.h>

#include <QDir>

class QImage;
class QPixmap;

// JPEG form: encodes the picture at the block's value3 x value2 (width x
// height) into the block from byte 76 on, only when it fits within the
// block's size; otherwise tells the picture's size (value2 height, value3
// width) and answers 0.
unsigned int qPixmapToMediaCmd(int unused, QPixmap *picture, MEDIACMD *cmd);
// Raw form: the image's pixel bytes from byte 76 on, when they fit within
// the block's size; answers the bytes copied (0 when they do not fit).
unsigned int qPixmapToMediaCmd(QImage *image, MEDIACMD *cmd);

// The web-server folder's "events" folder.
QDir getEventFilesDir();
// The same folder's path; empty when the web-server folder is unknown.
QString eventFilesPath();
