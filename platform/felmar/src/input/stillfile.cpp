#include "stillfile.h"

#include "media/mediamodule.h"
#include "video/colour.h"

#include <zivereraz.h>

#include <jpeglib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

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

// The largest still file read at all: a raw still of the largest raster is
// far below it.
constexpr uint64_t kMaxStillBytes = 256ull << 20;

// Reads the whole of a regular file whose size is within maxBytes (and,
// with exactBytes, exactly that). The file is looked at before it is
// opened and opened without blocking, so that a FIFO, a device or a huge
// file is refused at once instead of blocking or eating memory. False with
// the reason in *why.
bool readRegularFile(const std::string &path, uint64_t maxBytes, std::optional<uint64_t> exactBytes,
                     std::vector<uint8_t> *bytes, std::string *why)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *why = "cannot be found";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = "cannot be opened";
        return false;
    }
    // Checked again on what was opened: the name may have been replaced.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const uint64_t size = ok ? uint64_t(st.st_size) : 0;
    if (!ok)
        *why = "not a regular file";
    else if (exactBytes && size != *exactBytes)
        *why = "holds " + std::to_string(size) + " bytes, not the " + std::to_string(*exactBytes) +
               " of the raster", ok = false;
    else if (size > maxBytes)
        *why = "is larger than " + std::to_string(maxBytes) + " bytes", ok = false;
    if (ok) {
        bytes->resize(size_t(size));
        size_t got = 0;
        while (got < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        ok = got == bytes->size();
        if (!ok)
            *why = "could not be read whole";
    }
    ::close(fd);
    return ok;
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
    std::string damage; // the decoder's first warning about the data
};

void jpegFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

// The decoder's warnings (level -1) all say the data is damaged: a file cut
// short ("Premature end of JPEG file"), a corrupt entropy stream. It then
// makes up the missing part of the picture, so the first warning is kept
// to refuse the still with; traces (level 0 and above) are not wanted.
void jpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    auto *error = reinterpret_cast<JpegError *>(info->err);
    ++error->mgr.num_warnings;
    if (error->damage.empty()) {
        char text[JMSG_LENGTH_MAX] = {};
        error->mgr.format_message(info, text);
        error->damage = text;
    }
}

bool loadJpeg(const std::vector<uint8_t> &bytes, int width, int height, bool scale, Frame *frame, std::string *why)
{
    // The conversion to the raster is FFmpeg's: without the media module
    // no JPEG still is decoded at all.
    media::Module *module = media::module(why);
    if (!module)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    error.mgr.emit_message = jpegMessage;
    std::vector<uint8_t> rgb;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        *why = "is no JPEG picture that decodes";
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The picture's size is known from its header: one too large to decode
    // in memory is refused before any pixel is decoded.
    if (info.image_width > JDIMENSION(kMaxPictureSide) || info.image_height > JDIMENSION(kMaxPictureSide)) {
        *why = "is a JPEG of " + std::to_string(info.image_width) + "x" + std::to_string(info.image_height) +
               " pixels, more than " + std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide);
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (!scale && (int(info.output_width) != width || int(info.output_height) != height))
        longjmp(error.jump, 1);
    const size_t stride = size_t(info.output_width) * 3;
    rgb.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + size_t(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    const int inWidth = int(info.output_width), inHeight = int(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // A damaged still is refused rather than shown as the input: a
    // measurement of a picture partly made up by the decoder is wrong.
    if (!error.damage.empty()) {
        *why = "is a damaged JPEG (" + error.damage + ")";
        return false;
    }
    if (!module->convertRgb(rgb.data(), int(stride), inWidth, inHeight, width, height, frame))
        return false;
    frame->contentId = newContentId();
    return true;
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
    std::string why;
    bool ok = false;
    if (width <= 0 || height <= 0) {
        why = "there is no raster";
    } else if (endsWith(path, ".v210")) {
        ok = readRegularFile(path, kMaxStillBytes, uint64_t(v210RowBytes(width)) * uint64_t(height), &bytes, &why);
        if (ok)
            unpackV210(bytes.data(), width, height, frame);
    } else if (endsWith(path, ".yuv")) {
        ok = readRegularFile(path, kMaxStillBytes, uint64_t(width) * uint64_t(height) * 2, &bytes, &why) &&
             loadUyvy(bytes, width, height, frame);
    } else if (endsWith(path, ".jpg") || endsWith(path, ".jpeg")) {
        ok = readRegularFile(path, kMaxStillBytes, std::nullopt, &bytes, &why) &&
             loadJpeg(bytes, width, height, scale, frame, &why);
    } else {
        why = "is none of .v210, .yuv, .jpg";
    }
    if (!ok)
        ErrOut("\nStill frame not loaded (%s; a %dx%d picture is needed): %s", why.c_str(), width, height,
               path.c_str());
    return ok;
}

bool writeJpeg(const Frame &frame, const std::string &path, int quality)
{
    // A grab goes only to a regular file of the user, or through a link to
    // one; anything else at the name is left alone (the library logs it).
    FILE *file = kvOSOpenUserStream(path.c_str(), 0);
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
    FILE *file = kvOSOpenUserStream(path.c_str(), 0);
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        ErrOut("\nFrame grab not written: %s", path.c_str());
    return ok;
}

} // namespace felmar
