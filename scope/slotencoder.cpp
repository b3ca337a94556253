/*
 * Encodes pictures as JPEG on a single worker thread and puts them into the shared slot store.
 * hand queues a job that makes the picture, stores it and then releases its request.
 */
#include "slotencoder.h"

#include "screenshotslots.h"

#include <diravuzova.h>

#include <QByteArray>

namespace {

constexpr int kSlotQuality = 50;

void store(int slot, const QImage &picture, uint32_t ms)
{
    if (picture.width() == 0 || picture.height() == 0)
        return;
    // On a little-endian machine this format lies in memory as blue, green, red and a filler byte,
    // which is the order named in the encoder call.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    QByteArray jpeg(w * h * 3, Qt::Uninitialized);
    const uint32_t length = kvscale_jpeg(image.constBits(), jpeg.data(), w, h, KVSCALE_BGRX32, kSlotQuality);
    if (length == 0)
        return;
    jpeg.truncate(int(length));
    screenShotSlots().store(slot, std::move(jpeg), w, h, ms);
}

} // namespace

SlotEncoder::SlotEncoder()
{
    // One thread keeps the jobs in the order they were queued; an expiry of -1 keeps that thread
    // alive between pictures.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

SlotEncoder::~SlotEncoder()
{
    m_thread.waitForDone();
}

void SlotEncoder::hand(int slot, std::function<QImage()> picture, uint32_t ms, std::optional<int> request)
{
    m_thread.start([slot, picture = std::move(picture), ms, request] {
        store(slot, picture(), ms);
        // Comes after store, and also runs when store kept nothing, so a failed picture does not
        // hold its request for ever.
        if (request)
            screenShotSlots().requestDone(*request);
    });
}
