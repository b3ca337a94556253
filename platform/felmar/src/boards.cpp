// The back ends the simulated board offers and the name each goes by.
#include "boards.h"

#include "simstate.h"

#include <cstdlib>
#include <cstring>

namespace felmar {
namespace {

struct BackEnd {
    uint32_t type;
    const char *name;
};

// The order here is the order avGetAllBoards() lists; the type numbers have gaps, so a type is not
// an index into the table.
const BackEnd kBackEnds[] = {
    {0, "Simulated Board"},
    {1, "IP Video (ST 2110)"},
    {11, "NDI In"},
    {19, "Network Video Streams"},
    {21, "Matrox Origin Fabric"},
};

} // namespace

const char *boardName(uint32_t type)
{
    for (const BackEnd &b : kBackEnds)
        if (b.type == type)
            return b.name;
    return "";
}

} // namespace felmar

extern "C" {

int avGetAllBoards(AV_BOARD_LIST *list)
{
    if (!list)
        return -1;
    constexpr size_t n = sizeof felmar::kBackEnds / sizeof felmar::kBackEnds[0];
    // Zeroed before the allocations, so the release on the failure path has no names to walk.
    list->count = 0;
    list->names = static_cast<char **>(std::calloc(n, sizeof(char *)));
    list->types = static_cast<uint32_t *>(std::calloc(n, sizeof(uint32_t)));
    if (!list->names || !list->types) {
        avReleaseAllBoards(list);
        return -1;
    }
    for (const auto &b : felmar::kBackEnds) {
        char *name = strdup(b.name);
        // The count rises only after a name is copied, so the entries below it are complete; a
        // failed copy ends the list early and the call still returns 0.
        if (!name)
            break;
        list->names[list->count] = name;
        list->types[list->count] = b.type;
        ++list->count;
    }
    return 0;
}

// Frees the names, then both arrays, and clears the fields, so a second call finds nothing to
// free.
void avReleaseAllBoards(AV_BOARD_LIST *list)
{
    if (!list)
        return;
    if (list->names)
        for (uint32_t i = 0; i < list->count; ++i)
            std::free(list->names[i]);
    std::free(list->names);
    std::free(list->types);
    list->names = nullptr;
    list->types = nullptr;
    list->count = 0;
}

} // extern "C"
