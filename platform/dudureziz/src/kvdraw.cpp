// Draw objects: a canvas description behind a mutex, and a hold that keeps
// drawing away while the canvas changes. The board layer would draw with the
// description locked; nothing here paints by itself.
#include "dudureziz_sim.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <new>

// Keeps the scope drawing objects and the hold that guards a canvas change. The C functions
// resolve their handle through scopeDraw, so a null handle or another kind of object is turned
// away before any field is touched. Each object's mutex covers its canvas fields and its held
// flag. To swap a canvas, call qtKVPixelLock, qtKVPixelSetCanvas and qtKVPixelUnlock in that
// order.
KVDraw::~KVDraw() = default;

int KVDraw::setSourceData(const unsigned short *, int, int, int)
{
    return -1;
}

int KVDraw::getPixelRGB(int, int, double *, double *, double *, double *)
{
    return -1;
}

namespace {

// The hold is a flag, not the locked mutex itself, so it can outlast the call that takes it and be
// released from another thread.
struct ScopeDraw final : KVDraw {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    void *canvas = nullptr;
    int width = 0, height = 0, bytesPerRow = 0;
};

constexpr int kScopeDrawKind = 1;
constexpr int kBytesPerPixel = 4;
// Atomic because objects may be created and released on different threads with no common mutex.
std::atomic<int> g_liveObjects{0};

// A canvas of 32-bit pixels whose rows fit the given stride.
bool validCanvas(void *canvas, int width, int height, int bytesPerRow)
{
    // Dividing INT_MAX first keeps width * 4 from overflowing; a width of 1920 needs a stride of
    // at least 7680 bytes.
    return canvas && width > 0 && height > 0 && width <= INT_MAX / kBytesPerPixel &&
           bytesPerRow >= width * kBytesPerPixel;
}

// The scope drawing object behind a handle; null for any other kind.
ScopeDraw *scopeDraw(KVDraw *draw)
{
    return dynamic_cast<ScopeDraw *>(draw);
}

} // namespace

extern "C" {

KVDraw *qtGetDraw(int kind, int width, int height, int bytesPerRow, void *canvas)
{
    if (kind != kScopeDrawKind || !validCanvas(canvas, width, height, bytesPerRow))
        return nullptr;
    ScopeDraw *draw = new (std::nothrow) ScopeDraw;
    if (!draw)
        return nullptr;
    draw->canvas = canvas;
    draw->width = width;
    draw->height = height;
    draw->bytesPerRow = bytesPerRow;
    ++g_liveObjects;
    return draw;
}

int qtKVPixelSetCanvas(KVDraw *handle, void *canvas, int height, int width, int bytesPerRow)
{
    ScopeDraw *draw = scopeDraw(handle);
    // This function takes height before width, while validCanvas takes width first.
    if (!draw || !validCanvas(canvas, width, height, bytesPerRow))
        return -1;
    std::lock_guard<std::mutex> lock(draw->mutex);
    draw->canvas = canvas;
    draw->width = width;
    draw->height = height;
    draw->bytesPerRow = bytesPerRow;
    return 0;
}

int qtKVPixelLock(KVDraw *handle, int timeoutMs)
{
    ScopeDraw *draw = scopeDraw(handle);
    if (!draw)
        return -1;
    std::unique_lock<std::mutex> lock(draw->mutex);
    const auto free = [draw] { return !draw->held; };
    // Any negative timeout waits without limit, and 0 tests the flag once. The hold does not nest:
    // a second lock waits even on the thread that holds the object.
    if (timeoutMs < 0)
        draw->released.wait(lock, free);
    else if (!draw->released.wait_for(lock, std::chrono::milliseconds(timeoutMs), free))
        return -1;
    draw->held = true;
    return 0;
}

int qtKVPixelUnlock(KVDraw *handle)
{
    ScopeDraw *draw = scopeDraw(handle);
    if (!draw)
        return -1;
    {
        std::lock_guard<std::mutex> lock(draw->mutex);
        draw->held = false;
    }
    // Wakes all waiters; the first to get the mutex takes the hold, and the others find the flag
    // set and wait on.
    draw->released.notify_all();
    return 0;
}

void qtReleaseDraw(KVDraw *handle)
{
    ScopeDraw *draw = scopeDraw(handle);
    if (!draw)
        return;
    // No other thread may still be using or waiting on the object, as its mutex goes with it.
    delete draw;
    --g_liveObjects;
}

int dudurezizSimCanvas(KVDraw *handle, DUDUREZIZ_SIM_CANVAS *canvas)
{
    ScopeDraw *draw = scopeDraw(handle);
    if (!draw || !canvas)
        return -1;
    // Under the mutex the copy cannot mix fields of an old and a new canvas.
    std::lock_guard<std::mutex> lock(draw->mutex);
    *canvas = {draw->canvas, draw->width, draw->height, draw->bytesPerRow, draw->held ? 1 : 0};
    return 0;
}

int dudurezizSimLiveObjects(void)
{
    return g_liveObjects.load();
}

} // extern "C"
