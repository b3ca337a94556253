// Event-file reader: any bytes read whole stay within the bounds, are valid
// UTF-8, and give the same events as the same bytes read in two polls (the
// first stopping anywhere, even inside a line end or a character).
#include "eventfile.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <unistd.h>

using namespace eventfile;

namespace {

void writeFile(const char *path, const uint8_t *data, std::size_t size)
{
    FILE *file = std::fopen(path, "wb");
    if (!file)
        std::abort();
    if (size && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

void checkFields(const Fields &fields)
{
    if (fields.empty() || fields.size() > kMaxColumns)
        std::abort();
    for (const std::string &field : fields)
        if (sanitizeUtf8(field) != field || field.find(',') != std::string::npos)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const char *path = "fuzz-events.csv";
    writeFile(path, data, size);
    Follower whole;
    const Follower::Result all = whole.poll(path);
    if (size > 0)
        checkFields(all.header);
    for (const Fields &event : all.events) {
        checkFields(event);
        isInformationEvent(event, subCodeColumn(all.header));
    }

    // The same bytes in two polls, split where the first byte says.
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    Follower follower;
    writeFile(path, data, cut);
    Follower::Result first = follower.poll(path);
    std::deque<Fields> events = first.events;
    Fields header = first.header;
    writeFile(path, data, size);
    Follower::Result second = follower.poll(path);
    if (second.change == Follower::Change::Whole) {
        events = second.events;
        header = second.header;
    } else if (second.change == Follower::Change::Appended) {
        if (second.replacesLast)
            events.pop_back();
        events.insert(events.end(), second.events.begin(), second.events.end());
    }
    if (header != all.header || events != all.events)
        std::abort();
    unlink(path);
    return 0;
}
