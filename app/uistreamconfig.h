#pragma once

#include "qtUIStream.h"

class QSettings;

// What the main window gives the UI-stream capture, from the settings.
struct UIStreamSettings {
    UIStreamResolution resolution;
    UIStreamFrameRate frameRate;
    UIStreamOutputConfig output;
};

UIStreamSettings readUIStreamSettings(QSettings &settings);
