#include "zedarezadu.h"

#include <cstring>
#include <strings.h>
#include <string>
#include <sys/stat.h>

namespace {

// Video files that take their audio from a companion file of the same base
// name, and the answer FindAudioForVideo gives for each.
struct VideoKind
{
    const char *extension;
    int answer;
};
constexpr VideoKind kVideoKinds[] = {{".gxf", 1}, {".mxf", 2}, {".mov", 3}, {".mp4", 48}};

bool isFile(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

extern "C" int findChannel(uint32_t mask, int start, int)
{
    for (int channel = start < 0 ? 0 : start; channel < 32; ++channel)
        if (mask & (1u << channel))
            return channel;
    return -1;
}

extern "C" int FindAudioForVideo(const char *audioPath, const char *audioExtension, char *videoPath)
{
    if (!audioPath || !*audioPath || !videoPath)
        return 0;
    videoPath[0] = '\0';
    const std::string path(audioPath);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    // Only an audio file of the given kind can be a companion.
    if (audioExtension && *audioExtension && strcasecmp(path.c_str() + dot, audioExtension) != 0)
        return 0;
    const std::string base = path.substr(0, dot);
    for (const VideoKind &kind : kVideoKinds) {
        const std::string video = base + kind.extension;
        if (video.size() < FIND_AUDIO_PATH_BYTES && isFile(video)) {
            std::memcpy(videoPath, video.c_str(), video.size() + 1);
            return kind.answer;
        }
    }
    return 0;
}
