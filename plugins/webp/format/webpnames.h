// File names of WebP still streams and their sidecars, shared by the reader
// and the writer, and a case-blind lookup of names in one folder: the writer
// spells its default extension ".sbpxV2", readers ask for ".sbpxv2", and
// Linux tells the two apart.
#ifndef WEBPNAMES_H
#define WEBPNAMES_H

#include <cstdint>
#include <string>
#include <unordered_map>

// Segments hold at most this many numbers: 0 .. kWebPMaxSegments - 1.
constexpr uint32_t kWebPMaxSegments = 4096;

// B + "_frames_" + n + extension.
std::string webpSegmentName(const std::string &base, uint32_t number, const std::string &extension);
// The text with ASCII letters lower-cased.
std::string webpLowerCase(std::string text);
// "<base>_audio-<n>.aac" (tracks count from 1); "audio-<n>.aac" for an empty base (the name
// clips written before it carried the clip's name).
std::string webpSidecarName(const std::string &base, uint32_t track);

// A path split by the utility library; false when it does not split.
struct WebPPathParts {
    std::string folder; // with its final '/', or empty
    std::string name;
    std::string extension; // with its dot, or empty
};
bool webpSplitPath(const char *path, WebPPathParts &parts);

class WebPFolder
{
public:
    explicit WebPFolder(std::string folder) : m_folder(std::move(folder)) {}

    // The path of the file called name in the folder, matched exactly when
    // it exists, else ignoring the case of letters; empty when there is none.
    std::string find(const std::string &name);

private:
    std::string m_folder;
    bool m_listed = false;
    std::unordered_map<std::string, std::string> m_byLowerName;
};

#endif
