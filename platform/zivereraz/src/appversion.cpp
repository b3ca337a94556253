// The update query. There is no update service on this platform: the answer
// comes from "update-answer.txt" in the configuration folder, four lines
// (result, version name, download address, message); without the file the
// version is current. Nothing touches the network.
#include "export.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr size_t kMaxLine = 1024;

std::mutex g_answerMutex;
// The texts handed out: they belong to the library and stay valid until the
// next query.
std::string g_version;
std::string g_url;
std::string g_message;

// One line without its end; longer lines are cut at kMaxLine bytes.
bool readLine(FILE *file, std::string &out)
{
    char line[kMaxLine + 1];
    if (!std::fgets(line, sizeof line, file))
        return false;
    out.assign(line);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    // Drop the rest of an over-long line.
    if (out.size() == kMaxLine) {
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    return true;
}

int readAnswer()
{
    g_version.clear();
    g_url.clear();
    g_message = "You are running the latest version.";

    char dir[KVOS_MAX_PATH] = {};
    if (kvOSGetConfigDir(dir, 0) != 0)
        return 0;
    const std::string path = std::string(dir) + "update-answer.txt";
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return 0;
    std::string result;
    int answer = -1;
    if (readLine(file, result)) {
        char *end = nullptr;
        const long value = std::strtol(result.c_str(), &end, 10);
        if (end != result.c_str() && value >= -1 && value <= 1)
            answer = static_cast<int>(value);
        std::string message;
        readLine(file, g_version);
        readLine(file, g_url);
        if (readLine(file, message))
            g_message = message;
    }
    std::fclose(file);
    return answer;
}

} // namespace

ZIV_EXPORT int kvOSGetAppVersion(const char *, uint32_t, uint32_t, uint32_t, char **newVersion,
                                 char **downloadUrl, char **message)
{
    std::lock_guard<std::mutex> lock(g_answerMutex);
    const int answer = readAnswer();
    if (newVersion)
        *newVersion = g_version.data();
    if (downloadUrl)
        *downloadUrl = g_url.data();
    if (message)
        *message = g_message.data();
    return answer;
}
