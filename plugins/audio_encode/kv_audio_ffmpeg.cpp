/*
 * Looks up the FFmpeg functions in the running process and hands them out as one table. The first
 * call of ffmpeg fills the table through bindAll, and later calls return the same result.
 * ffmpegUsable adds the gfHaveFFMpeg switch, which ffmpeg itself does not consult.
 */
#include "kv_audio_ffmpeg.h"
#include "kv_audio_encode.h"

#include <dlfcn.h>
#include <mutex>

namespace kvaudio {
namespace {

// Fn is deduced from the table's slot, so the untyped dlsym result takes the type declared in
// FFmpegApi.
template <typename Fn>
bool bind(Fn &slot, const char *name)
{
    slot = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
    return slot != nullptr;
}

bool bindAll(FFmpegApi &api)
{
// The member name doubles as the symbol name, so the two cannot drift apart.
#define KV_BIND(fn) bind(api.fn, #fn)
    const bool bound = KV_BIND(avcodec_version) && KV_BIND(avutil_version) && KV_BIND(avcodec_find_decoder)
                       && KV_BIND(avcodec_find_encoder) && KV_BIND(avcodec_alloc_context3) && KV_BIND(avcodec_open2)
                       && KV_BIND(avcodec_free_context) && KV_BIND(avcodec_send_packet)
                       && KV_BIND(avcodec_receive_frame) && KV_BIND(avcodec_send_frame)
                       && KV_BIND(avcodec_receive_packet) && KV_BIND(avcodec_flush_buffers)
                       && KV_BIND(av_packet_alloc) && KV_BIND(av_packet_free) && KV_BIND(av_packet_unref)
                       && KV_BIND(av_frame_alloc)
                       && KV_BIND(av_frame_free) && KV_BIND(av_frame_unref) && KV_BIND(av_frame_get_buffer)
                       && KV_BIND(av_frame_make_writable) && KV_BIND(av_mallocz) && KV_BIND(av_freep)
                       && KV_BIND(av_strerror) && KV_BIND(av_channel_layout_default);
#undef KV_BIND
    // Structure layouts come from the headers we were built with; another
    // major version lays them out differently.
    return bound && AV_VERSION_MAJOR(api.avcodec_version()) == LIBAVCODEC_VERSION_MAJOR
           && AV_VERSION_MAJOR(api.avutil_version()) == LIBAVUTIL_VERSION_MAJOR;
}

} // namespace

const FFmpegApi *ffmpeg()
{
    static FFmpegApi api;
    static bool available = false;
    static std::once_flag once;
    // A failed lookup is kept as well: FFmpeg loaded into the process later is not noticed.
    std::call_once(once, [] { available = bindAll(api); });
    return available ? &api : nullptr;
}

// The flag is tested first, so clearing it also avoids the lookup.
bool ffmpegUsable() { return gfHaveFFMpeg && ffmpeg(); }

} // namespace kvaudio
