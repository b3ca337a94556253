// Converters of kind 10: the board's 10-bit narrow-range sample words to red,
// green and blue. Two words per pixel are Cb Y Cr Y pairs (4:2:2, the chroma
// of a pair shared by both pixels), three or four are R G B [A], one is luma
// alone.
#include "dudureziz.h"

#include <cstring>
#include <new>

namespace {

// Turns 10-bit sample words into red, green and blue, one pixel per call. GetDraw picks the matrix
// and creates the converter, setSourceData then points it at the caller's samples, and getPixelRGB
// computes from them on demand. Nothing is copied or cached, so the samples must outlive the
// reads.
constexpr int kConverterKind = 10;
// Luma 64 maps to 0.0 and 940 to 1.0; chroma 512 maps to 0.0, 64 to -0.5 and 960 to 0.5.
constexpr double kBlack = 64.0, kLumaRange = 876.0, kChromaZero = 512.0, kChromaRange = 896.0;

// Weights of red and blue in luma; green's weight is the rest to 1.
struct Matrix {
    double kr, kb;
};
constexpr Matrix kBt709{0.2126, 0.0722};
constexpr Matrix kBt601{0.299, 0.114};

class SampleConverter final : public KVDraw
{
public:
    explicit SampleConverter(Matrix matrix) : m_matrix(matrix) {}

    int setSourceData(const unsigned short *samples, int width, int height, int samplesPerPixel) override
    {
        if (!samples || width <= 0 || height <= 0 || samplesPerPixel < 1 || samplesPerPixel > 4)
            return -1;
        m_samples = samples;
        m_width = width;
        m_height = height;
        m_samplesPerPixel = samplesPerPixel;
        return 0;
    }

    int getPixelRGB(int column, int row, double *red, double *green, double *blue, double *alpha) override
    {
        if (!m_samples || !red || !green || !blue || column < 0 || row < 0 || row >= m_height)
            return -1;
        // m_width counts words, not pixels, so it is also the step from row to row.
        const unsigned short *line = m_samples + long(row) * m_width;
        if (alpha)
            *alpha = 1.0;
        if (m_samplesPerPixel == 2) {
            // Two pixels share four words: column 3 gives base 4, takes its luma from word 7 and
            // its chroma from words 4 and 6. A row ending inside a group is refused for both
            // pixels.
            const long base = long(column / 2) * 4;
            if (base + 3 >= m_width)
                return -1;
            const double y = (line[base + (column % 2 ? 3 : 1)] - kBlack) / kLumaRange;
            const double pb = (line[base] - kChromaZero) / kChromaRange;
            // Red and blue come from their colour differences; green is then solved from the luma
            // equation, so it must be computed last.
            const double pr = (line[base + 2] - kChromaZero) / kChromaRange;
            *red = y + 2.0 * (1.0 - m_matrix.kr) * pr;
            *blue = y + 2.0 * (1.0 - m_matrix.kb) * pb;
            *green = (y - m_matrix.kr * *red - m_matrix.kb * *blue) / (1.0 - m_matrix.kr - m_matrix.kb);
            return 0;
        }
        const long base = long(column) * m_samplesPerPixel;
        // This is also the upper check on column, which the first test leaves open.
        if (base + m_samplesPerPixel > m_width)
            return -1;
        const auto level = [](unsigned short v) { return (v - kBlack) / kLumaRange; };
        if (m_samplesPerPixel == 1) {
            *red = *green = *blue = level(line[base]);
            return 0;
        }
        *red = level(line[base]);
        *green = level(line[base + 1]);
        *blue = level(line[base + 2]);
        return 0;
    }

private:
    Matrix m_matrix;
    const unsigned short *m_samples = nullptr;
    int m_width = 0, m_height = 0, m_samplesPerPixel = 2;
};

} // namespace

int GetDraw(int kind, int width, int height, int bytesPerRow, const char *name, KVDraw **draw)
{
    if (!draw)
        return -1;
    *draw = nullptr;
    // The sizes are only checked here; the converter takes its real dimensions from setSourceData.
    if (kind != kConverterKind || width <= 0 || height <= 0 || bytesPerRow < width)
        return -1;
    const Matrix matrix = name && std::strcmp(name, "bt601") == 0 ? kBt601 : kBt709;
    *draw = new (std::nothrow) SampleConverter(matrix);
    return *draw ? 0 : -1;
}

void ReleaseDraw(KVDraw **draw)
{
    if (!draw)
        return;
    delete *draw;
    *draw = nullptr;
}
