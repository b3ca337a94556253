// The media module's FFmpeg side as one Module.
#include "moduleparts.h"

#include "scaler.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace felmar::media {
namespace {

// Keeps no state between calls: opened readers and recorders carry their own, and the RGB
// conversion builds its scaler afresh each time.
class FFmpegModule final : public Module {
public:
    std::unique_ptr<Reader> openReader(const std::string &path, int width, int height, std::string *why) override
    {
        return openFileReader(path, width, height, why);
    }

    bool convertRgb(const uint8_t *rgb, int stride, int inWidth, int inHeight, int width, int height,
                    Frame *out) override
    {
        // The caller's rows, lent to FFmpeg for the conversion only.
        AVFrame *in = av_frame_alloc();
        if (!in)
            return false;
        in->width = inWidth;
        in->height = inHeight;
        in->format = AV_PIX_FMT_RGB24;
        // AVFrame's plane pointers are not const, hence the cast. No buffer reference is attached,
        // so av_frame_free releases the frame and leaves the caller's rows alone.
        in->data[0] = const_cast<uint8_t *>(rgb);
        in->linesize[0] = stride;
        Scaler scaler;
        // A new frame has no sample shape (0/1), which the placement takes as square samples.
        const bool ok = scaler.convert(in, width, height, false, out);
        av_frame_free(&in);
        return ok;
    }

    std::unique_ptr<Recorder> openRecorder(const std::string &path, int width, int height, int rateNum,
                                           int rateDen) override
    {
        return openFileRecorder(path, width, height, rateNum, rateDen);
    }
};

} // namespace

Module &ffmpegModule()
{
    // Built on the first call and shared by later ones.
    static FFmpegModule module;
    return module;
}

} // namespace felmar::media
