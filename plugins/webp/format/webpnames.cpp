/*
 * Builds the names of stream segments and audio sidecars, and finds files whose names differ from
 * the wanted ones only in letter case. A lookup tries the exact spelling first; only a miss lists
 * the folder, once per object, so files that appear later are found by exact spelling alone.
 */
#include "webpnames.h"

#include <zivereraz.h>

#include <dirent.h>

#include <vector>

std::string webpLowerCase(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string webpSegmentName(const std::string &base, uint32_t number, const std::string &extension)
{
    return base + "_frames_" + std::to_string(number) + extension;
}

std::string webpSidecarName(const std::string &base, uint32_t track)
{
    const std::string name = "audio-" + std::to_string(track) + ".aac";
    return base.empty() ? name : base + "_" + name;
}

bool webpSplitPath(const char *path, WebPPathParts &parts)
{
    // The buffers follow the library's own limits; parts stays untouched when the split fails.
    std::vector<char> folder(KVOS_MAX_DIR), name(KVOS_MAX_FNAME), extension(KVOS_MAX_EXT);
    if (!path || kvOSSplitPath(path, nullptr, folder.data(), name.data(), extension.data()) != 0)
        return false;
    parts.folder = folder.data();
    parts.name = name.data();
    parts.extension = extension.data();
    return true;
}

std::string WebPFolder::find(const std::string &name)
{
    const std::string exact = m_folder + name;
    if (kvOSFileExists(exact.c_str()))
        return exact;
    if (!m_listed) {
        // The utility library has no folder listing; the one listing of the
        // folder serves every later lookup.
        m_listed = true;
        if (DIR *dir = opendir(m_folder.empty() ? "." : m_folder.c_str())) {
            // Of two names that differ only in case, emplace keeps the one listed first.
            while (const dirent *entry = readdir(dir))
                m_byLowerName.emplace(webpLowerCase(entry->d_name), entry->d_name);
            closedir(dir);
        }
    }
    const auto found = m_byLowerName.find(webpLowerCase(name));
    return found == m_byLowerName.end() ? std::string() : m_folder + found->second;
}
