// File-name helpers: extensions, and the video file an audio file belongs to.
#include "zedarezadu.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace {

struct VideoKind {
    const char *extension;
    int kind;
};

const VideoKind kVideoKinds[] = {
    {".gxf", FAV_GXF}, {".mxf", FAV_MXF}, {".mov", FAV_QUICKTIME}, {".mp4", FAV_QUICKTIME}, {".avi", FAV_AVI},
};

// Where the extension of the path's file name starts (its '.'), or the end
// of the path when the name has none.
size_t extensionStart(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < name || dot == name ? path.size() : dot;
}

bool isFile(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True when the extension (with its '.') is one of the patterns ("*.wav;.302").
bool extensionListed(const std::string &extension, const char *patterns)
{
    if (!patterns || !*patterns)
        return true;
    const std::string list(patterns);
    size_t from = 0;
    while (from <= list.size()) {
        size_t end = list.find(';', from);
        if (end == std::string::npos)
            end = list.size();
        std::string pattern = list.substr(from, end - from);
        if (!pattern.empty() && pattern[0] == '*')
            pattern.erase(0, 1);
        if (!pattern.empty() && strcasecmp(pattern.c_str(), extension.c_str()) == 0)
            return true;
        from = end + 1;
    }
    return false;
}

} // namespace

extern "C" ZEDAREZADU_API int ChangeFileExtension(const char *path, const char *extension, char *out,
                                                  uint32_t outSize)
{
    if (!path || !extension || !out)
        return -1;
    const std::string in(path);
    std::string changed = in.substr(0, extensionStart(in));
    if (*extension && *extension != '.')
        changed += '.';
    changed += extension;
    if (changed.size() >= outSize)
        return -1;
    std::memcpy(out, changed.c_str(), changed.size() + 1);
    return 0;
}

extern "C" ZEDAREZADU_API int FindAudioForVideo(const char *audioPath, const char *audioExtensions,
                                                char *work, uint32_t workSize)
{
    if (!audioPath || !*audioPath)
        return FAV_NONE;
    const std::string audio(audioPath);
    const size_t dot = extensionStart(audio);
    if (!extensionListed(audio.substr(dot), audioExtensions))
        return FAV_NONE;
    const std::string base = audio.substr(0, dot);
    for (const VideoKind &kind : kVideoKinds) {
        // Either case of the extension, as the files come from other systems.
        std::string upper(kind.extension);
        for (char &c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        for (const std::string &candidate : {base + kind.extension, base + upper}) {
            if (!isFile(candidate))
                continue;
            if (work && candidate.size() < workSize)
                std::memcpy(work, candidate.c_str(), candidate.size() + 1);
            return kind.kind;
        }
    }
    return FAV_NONE;
}
