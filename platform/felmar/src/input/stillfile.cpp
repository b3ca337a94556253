#include "stillfile.h"

#include "input/scaler.h"
#include "video/colour.h"

#include <zivereraz.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace felmar {

size_t v210RowBytes(int width)
{
    return size_t((width + 47) / 48) * 128;
}

void unpackV210(const uint8_t *data, int width, int height, Frame *frame)
{
    frame->allocate(width, height);
    const size_t rowBytes = v210RowBytes(width);
    const int cw = width / 2;
    for (int r = 0; r < height; ++r) {
        const uint8_t *row = data + r * rowBytes;
        uint16_t *y = frame->y.data() + size_t(r) * width;
        uint16_t *cb = frame->cb.data() + size_t(r) * cw;
        uint16_t *cr = frame->cr.data() + size_t(r) * cw;
        // Samples in stream order: Cb Y Cr Y, three per 32-bit word.
        int yi = 0, ci = 0;
        for (size_t w = 0; w < rowBytes / 4 && yi < width; ++w) {
            const uint32_t word = uint32_t(row[4 * w]) | uint32_t(row[4 * w + 1]) << 8 |
                                  uint32_t(row[4 * w + 2]) << 16 | uint32_t(row[4 * w + 3]) << 24;
            for (int k = 0; k < 3; ++k) {
                const uint16_t s = uint16_t(word >> (10 * k) & 0x3FF);
                const size_t pos = 3 * w + size_t(k); // position in the Cb Y Cr Y sequence
                switch (pos % 4) {
                case 0: if (ci < cw) cb[ci] = s; break;
                case 2: if (ci < cw) cr[ci++] = s; break;
                default: if (yi < width) y[yi++] = s; break;
                }
            }
        }
    }
    frame->contentId = newContentId();
}

void packV210(const Frame &frame, std::vector<uint8_t> *out)
{
    const size_t rowBytes = v210RowBytes(frame.width);
    out->assign(rowBytes * frame.height, 0);
    const int cw = frame.chromaWidth();
    for (int r = 0; r < frame.height; ++r) {
        uint8_t *row = out->data() + r * rowBytes;
        const uint16_t *y = frame.row(r), *cb = frame.cbRow(r), *cr = frame.crRow(r);
        const size_t samples = size_t(frame.width) * 2;
        for (size_t pos = 0, w = 0; pos < samples; pos += 3, ++w) {
            uint32_t word = 0;
            for (size_t k = 0; k < 3 && pos + k < samples; ++k) {
                const size_t p = pos + k, pixelPair = p / 4;
                uint16_t s = 0;
                switch (p % 4) {
                case 0: s = int(pixelPair) < cw ? cb[pixelPair] : 0; break;
                case 2: s = int(pixelPair) < cw ? cr[pixelPair] : 0; break;
                default: s = y[p / 2]; break;
                }
                word |= uint32_t(s & 0x3FF) << (10 * k);
            }
            row[4 * w] = uint8_t(word);
            row[4 * w + 1] = uint8_t(word >> 8);
            row[4 * w + 2] = uint8_t(word >> 16);
            row[4 * w + 3] = uint8_t(word >> 24);
        }
    }
}

namespace {

bool readFile(const std::string &path, std::vector<uint8_t> *bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool endsWith(const std::string &s, const char *suffix)
{
    const std::string x(suffix);
    if (s.size() < x.size())
        return false;
    return std::equal(x.rbegin(), x.rend(), s.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpegFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

bool loadJpeg(const std::vector<uint8_t> &bytes, int width, int height, bool scale, Frame *frame)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    AVFrame *rgb = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        av_frame_free(&rgb);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (!scale && (int(info.output_width) != width || int(info.output_height) != height))
        longjmp(error.jump, 1);
    rgb = av_frame_alloc();
    rgb->width = int(info.output_width);
    rgb->height = int(info.output_height);
    rgb->format = AV_PIX_FMT_RGB24;
    if (av_frame_get_buffer(rgb, 0) < 0)
        longjmp(error.jump, 1);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb->data[0] + size_t(info.output_scanline) * rgb->linesize[0];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    Scaler scaler;
    const bool ok = scaler.convert(rgb, width, height, frame);
    av_frame_free(&rgb);
    return ok;
}

bool loadUyvy(const std::vector<uint8_t> &bytes, int width, int height, Frame *frame)
{
    if (bytes.size() != size_t(width) * height * 2)
        return false;
    frame->allocate(width, height);
    const int cw = width / 2;
    for (size_t i = 0; i < size_t(cw) * height; ++i) {
        const uint8_t *q = bytes.data() + 4 * i;
        frame->cb[i] = uint16_t(q[0] << 2);
        frame->y[2 * i] = uint16_t(q[1] << 2);
        frame->cr[i] = uint16_t(q[2] << 2);
        frame->y[2 * i + 1] = uint16_t(q[3] << 2);
    }
    frame->contentId = newContentId();
    return true;
}

} // namespace

bool loadStill(const std::string &path, int width, int height, Frame *frame, bool scale)
{
    std::vector<uint8_t> bytes;
    bool ok = readFile(path, &bytes);
    if (ok && endsWith(path, ".v210")) {
        ok = bytes.size() == v210RowBytes(width) * height;
        if (ok)
            unpackV210(bytes.data(), width, height, frame);
    } else if (ok && endsWith(path, ".yuv")) {
        ok = loadUyvy(bytes, width, height, frame);
    } else if (ok && (endsWith(path, ".jpg") || endsWith(path, ".jpeg"))) {
        ok = loadJpeg(bytes, width, height, scale, frame);
    } else {
        ok = false;
    }
    if (!ok)
        ErrOut("\nStill frame not loaded (unreadable or not a %dx%d picture): %s", width, height, path.c_str());
    return ok;
}

bool writeJpeg(const Frame &frame, const std::string &path, int quality)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        ErrOut("\nFrame grab not written: %s", path.c_str());
        return false;
    }
    RgbTables tables;
    tables.build(matrixOf(kSpace709, frame.height));
    std::vector<uint8_t> row(size_t(frame.width) * 3);
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(frame.width);
    info.image_height = JDIMENSION(frame.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    // Full chroma resolution: the grab is a measurement, not a thumbnail.
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    auto to8 = [](int32_t v) { return uint8_t(std::clamp((v * 255 + 2048) / 4096, 0, 255)); };
    for (int r = 0; r < frame.height; ++r) {
        const uint16_t *y = frame.row(r), *cb = frame.cbRow(r), *cr = frame.crRow(r);
        for (int x = 0; x < frame.width; ++x) {
            const int c = x / 2;
            const int32_t yy = tables.y[y[x]];
            row[3 * x] = to8(yy + tables.rCr[cr[c]]);
            row[3 * x + 1] = to8(yy + tables.gCb[cb[c]] + tables.gCr[cr[c]]);
            row[3 * x + 2] = to8(yy + tables.bCb[cb[c]]);
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const bool ok = std::fclose(file) == 0;
    if (!ok)
        ErrOut("\nFrame grab not written: %s", path.c_str());
    return ok;
}

bool writeV210(const Frame &frame, const std::string &path)
{
    std::vector<uint8_t> bytes;
    packV210(frame, &bytes);
    FILE *file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        ErrOut("\nFrame grab not written: %s", path.c_str());
    return ok;
}

} // namespace felmar
