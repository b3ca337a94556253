// The ancillary identifiers that the ancillary-name library lists.
#include "eventitem.h"

#ifdef VIREMO_HAVE_VERED
#include <veredO436RE.h>
#endif

// Asks for index 0, 1, 2 and so on until the library answers -1. Built without VIREMO_HAVE_VERED,
// the list stays empty and no ancillary kinds appear in the dialog.
std::vector<uint32_t> ancIdentifiers()
{
    std::vector<uint32_t> identifiers;
#ifdef VIREMO_HAVE_VERED
    for (int index = 0;; ++index) {
        const int identifier = kvS436CCDIDSDIDGetList(index);
        if (identifier == -1)
            break;
        identifiers.push_back(uint32_t(identifier));
    }
#endif
    return identifiers;
}

bool ancIdentifierName(uint32_t identifier, QString *name)
{
#ifdef VIREMO_HAVE_VERED
    const char *format = nullptr;
    const char *text = nullptr;
    // The pair is unpacked from the identifier: 0x6102 is asked for as 0x61 and 0x02.
    if (kvS436CCDIDSDIDToString(uint16_t(identifier >> 8), uint8_t(identifier), &format, &text) == -1)
        return false;
    *name = QString::fromUtf8(text ? text : "");
    return true;
#else
    (void)identifier;
    (void)name;
    return false;
#endif
}
