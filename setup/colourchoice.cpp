/*
 * Loads, saves and sends the colour space and transfer chosen in the set-up. stored takes over
 * only values that the set-up lists offer and otherwise leaves the defaults of Choice in place.
 * store writes the space a second time under its own key, and stored uses that copy to recognise a
 * deliberate choice.
 */
#include "colourchoice.h"

#include "setuplists.h"

#include <boardgateway.h>
#include <mediacmdblock.h>
#include <settingsvmo.h>

#include <QSettings>

namespace colourchoice {

namespace {

const QString kGroup = QStringLiteral("Settings");
const QString kSpaceKey = QStringLiteral("color_space");
const QString kTransferKey = QStringLiteral("color_transfer");
const QString kChosenKey = QStringLiteral("color_space_chosen");
// What the first read of "color_space" stored when it was missing.
constexpr int32_t kFirstReadSpace = 16;

bool offered(const setuplists::List &list, int32_t value)
{
    return setuplists::indexOf(list.entries, uint32_t(value)) >= 0;
}

} // namespace

Choice stored()
{
    Choice choice;
    readSettings(kGroup, [&](const QSettings &settings) {
        bool number = false;
        const int32_t space = settings.value(kSpaceKey).toInt(&number);
        // The marker counts only while it equals the stored space, so a space changed by other
        // means no longer passes as chosen.
        const bool chosen = settings.contains(kChosenKey) && settings.value(kChosenKey).toInt() == space;
        // The value 16 needs the marker: alone it is ignored, because a mere read may have stored
        // it, but with color_space_chosen also 16 it is accepted. Other offered values need no
        // marker.
        if (number && offered(setuplists::primaries(0), space) && (space != kFirstReadSpace || chosen))
            choice.space = space;
        // toInt sets number anew, so a bad space entry does not keep a good transfer entry from
        // being used.
        const int32_t transfer = settings.value(kTransferKey).toInt(&number);
        if (number && offered(setuplists::transfers(0), transfer))
            choice.transfer = transfer;
    });
    return choice;
}

void store(const Choice &choice)
{
    writeSettings(kGroup, [&](QSettings &settings) {
        settings.setValue(kSpaceKey, choice.space);
        settings.setValue(kTransferKey, choice.transfer);
        // Must be written together with the space: without it, a chosen 16 would be dropped at the
        // next read.
        settings.setValue(kChosenKey, choice.space);
    });
}

void send(const Choice &choice)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_COLOR_SPACE, MCMD_MASK_VALUE | MCMD_VALID_VALUE2);
    cmd.value = choice.space;
    cmd.value2 = choice.transfer;
    cmd.value3 = choice.space;
    SetMode(&cmd);
}

} // namespace colourchoice
