// Rows of one component of a decoded picture as the file holds them: the
// codes of any integer pixel format (planar, packed, either byte order) or
// the values of a float format, with no conversion of matrix, range or
// depth. Formats whose codes are no levels of their own (palettes, Bayer
// mosaics, XYZ, one-bit pictures) are unpacked to 16-bit RGB first, which
// for these is exact.
#pragma once

extern "C" {
struct AVFrame;
struct SwsContext;
struct AVPixFmtDescriptor;
}

#include <cstdint>
#include <vector>

namespace felmar::media {

class SourceRows {
public:
    SourceRows() = default;
    ~SourceRows();
    SourceRows(const SourceRows &) = delete;
    SourceRows &operator=(const SourceRows &) = delete;

    // Takes the picture (lent until the next open); false when its pixel
    // format cannot be read (a hardware surface, an unknown format).
    bool open(const AVFrame *in);

    bool rgb() const { return m_rgb; }
    bool gray() const { return m_components == 1; }
    bool floating() const { return m_float; }
    // Bits of component c; a float component counts 1.0 as its full scale.
    int depth(int c) const;
    // log2 of the chroma planes' horizontal and vertical subsampling.
    int chromaShiftX() const { return m_shiftX; }
    int chromaShiftY() const { return m_shiftY; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Width and height of component c's plane.
    int planeWidth(int c) const;
    int planeHeight(int c) const;

    // Row `row` of component c (0: Y or R, 1: Cb or G, 2: Cr or B) into
    // out[0..planeWidth(c)); the row is clamped into the plane.
    void read(int c, int row, double *out);

private:
    const AVFrame *m_frame = nullptr;
    const AVPixFmtDescriptor *m_desc = nullptr;
    AVFrame *m_unpacked = nullptr; // the 16-bit RGB copy of an odd format
    SwsContext *m_sws = nullptr;
    int m_width = 0, m_height = 0;
    int m_components = 0;
    int m_shiftX = 0, m_shiftY = 0;
    bool m_rgb = false, m_float = false;
    std::vector<uint32_t> m_words;
};

} // namespace felmar::media
