#pragma once

// The screenshot slots' JPEG pictures, made on a thread of their own: the
// GUI thread only reads back the panels' pixels and hands them over here.
// Composing the view and encoding it held the GUI thread, and so every
// command waiting for it, for several ms a picture. Pictures are made one at
// a time, in the order they were handed over.

#include <QImage>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <optional>

class SlotEncoder
{
public:
    SlotEncoder();
    // Waits for every picture handed over.
    ~SlotEncoder();

    // Makes the picture (on the encoder's thread), stores it as a JPEG into
    // slot `slot` (0..7) with the time `ms` (an empty picture or a failed
    // encoding leaves the slot as it was), and then takes back the screenshot
    // request `request`, if any: a request stays outstanding until its
    // picture is in its slot.
    void hand(int slot, std::function<QImage()> picture, uint32_t ms, std::optional<int> request);

private:
    QThreadPool m_thread;
};
