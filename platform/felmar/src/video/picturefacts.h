// What a file's picture is, as its decoder tags it, and what the board did
// to put it on the raster; shared by the frames of one file while it holds
// (the status page reads it from the picture it shows).
#pragma once

#include <memory>
#include <string>

namespace felmar {

struct PictureFacts {
    int width = 0, height = 0;   // the file's picture
    int sarNum = 0, sarDen = 1;  // its sample shape; 0: not given (square)
    bool interlaced = false;
    bool rgb = false;
    // The file's colour tags in the board's words ("" where untagged):
    // matrix "BT.601"..., primaries "BT.709", "BT.601", "BT.2020", "DCI P3",
    // "DISPLAY P3", transfer "SDR", "PQ", "HLG", range "STUDIO", "FULL".
    std::string matrixTag, primariesTag, transferTag, rangeTag;
    // The matrices converted between (equal: none) and a full range taken
    // to studio levels.
    std::string fileMatrix, rasterMatrix;
    bool rangeConverted = false;
    // Where the picture sits on the raster, and whether it was resampled
    // (else placed sample for sample).
    int placedX = 0, placedY = 0, placedWidth = 0, placedHeight = 0;
    bool scaled = false;

    bool operator==(const PictureFacts &o) const
    {
        return width == o.width && height == o.height && sarNum == o.sarNum && sarDen == o.sarDen &&
               interlaced == o.interlaced && rgb == o.rgb && matrixTag == o.matrixTag &&
               primariesTag == o.primariesTag && transferTag == o.transferTag && rangeTag == o.rangeTag &&
               fileMatrix == o.fileMatrix && rasterMatrix == o.rasterMatrix && rangeConverted == o.rangeConverted &&
               placedX == o.placedX && placedY == o.placedY && placedWidth == o.placedWidth &&
               placedHeight == o.placedHeight && scaled == o.scaled;
    }
};

} // namespace felmar
