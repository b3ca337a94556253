/*
 * Grabs a widget at a video rate on the GUI thread and hands the pictures to a worker thread,
 * which scales them and writes them out. QUIStreamCapture::open() prepares a worker with its
 * output and starts a timer; each tick that finds a frame due grabs once and queues the picture
 * with the run of frame numbers it covers. The worker reports back through queued signals, so the
 * counters and log state of the capture stay on the GUI thread. close() must first queue the last
 * frames, then stop and join the worker, and only then release the output. QThreadUIStream is
 * separate from that path and reads stream settings from the shared configuration.
 */
#include "qtUIStream.h"

#include "uistreamoutput.h"

#include "GLVideo.h"
#include "panelgrab.h"
#include "panelsurface.h"

#include <zivereraz.h>

#include <QDebug>
#include <QEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

constexpr unsigned long kStopWaitMs = 1000;
// Upper bound on one sleep of an idle worker; on a timeout it looks at the queue and the stop flag
// again.
constexpr unsigned long kWorkerWaitMs = 100;
const char *const kConfigKey = "HKX\\Config";
constexpr int kDefaultIntervalMs = 33;
constexpr qint64 kLogRepeatMs = 1000;

struct RateRow {
    int intervalMs;
    qint64 periodNs;
};

// The interval is the period cut to whole milliseconds, so the timer ticks no later than the
// frames fall due: 33 ms against 33.366667 ms. onCaptureTimer() skips a tick that comes too early,
// and the frame numbers are worked out from the period alone, so the cut adds no drift. A rate
// without its own case gets the last row.
RateRow rateRow(UIStreamFrameRate rate)
{
    switch (rate) {
    case UIStream25: return {40, 40000000};
    case UIStream5994: return {16, 16683333};
    case UIStream50: return {20, 20000000};
    default: return {33, 33366667};
    }
}

// The calling thread's CPU time: what the worker costs, whatever the load.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int uiStreamIntervalMs(UIStreamFrameRate rate)
{
    return rateRow(rate).intervalMs;
}

qint64 uiStreamPeriodNs(UIStreamFrameRate rate)
{
    return rateRow(rate).periodNs;
}

QSize uiStreamFrameSize(UIStreamResolution resolution)
{
    switch (resolution) {
    case UIStream720p: return {1280, 720};
    case UIStream2160p: return {3840, 2160};
    default: return {1920, 1080};
    }
}

// ---- worker -------------------------------------------------------------------------

QUIStreamWorker::QUIStreamWorker() = default;

// Joins before the output goes, because run() uses m_output without a lock and a QThread must not
// be destroyed while it runs. For a worker that was never started, wait() returns at once.
QUIStreamWorker::~QUIStreamWorker()
{
    requestStop();
    wait();
    m_output.reset();
}

// Call before the thread starts: run() reads the frame size without the mutex.
void QUIStreamWorker::configure(QSize frameSize, UIStreamFrameRate rate)
{
    m_frameSize = frameSize;
    m_rate = rate;
}

bool QUIStreamWorker::openOutput(const UIStreamOutputConfig &config)
{
    m_output = std::make_unique<QUIStreamOutput>();
    if (m_output->open(config))
        return true;
    // The text is copied out before the output is destroyed, since lastError() reads the worker's
    // own copy.
    QMutexLocker lock(&m_mutex);
    m_lastError = m_output->lastError();
    m_output.reset();
    return false;
}

void QUIStreamWorker::closeOutput()
{
    if (m_output)
        m_output->close();
    m_output.reset();
}

QString QUIStreamWorker::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

void QUIStreamWorker::requestStop()
{
    // The flag is set before the mutex is taken. A worker that has just seen it clear still holds
    // the mutex until it sleeps, so the wake below cannot fall between its check and its wait.
    m_stop = true;
    QMutexLocker lock(&m_mutex);
    m_wake.wakeAll();
}

void QUIStreamWorker::enqueueFrame(const QImage &image, qint64 frameNumber, qint64 count)
{
    bool dropped = false;
    {
        QMutexLocker lock(&m_mutex);
        // A count below 1 is raised to 1, so an entry covers at least one frame.
        m_queue.append({image, frameNumber, std::max<qint64>(count, 1)});
        if (m_queue.size() > kMaxQueued) {
            // The oldest picture goes; its frames are filled by the next one,
            // so the stream's timeline keeps no hole.
            const FrameEntry oldest = m_queue.takeFirst();
            // Example: the queue holds frame 4, frames 5-6 and frame 7, and frame 8 is appended.
            // Frame 4's picture goes, and the entry for 5-6 becomes number 4 with count 2 + (5 -
            // 4) = 3, so it covers 4 to 6. The list has more than kMaxQueued entries here, so an
            // heir exists.
            FrameEntry &heir = m_queue.first();
            heir.count += heir.frameNumber - oldest.frameNumber;
            heir.frameNumber = oldest.frameNumber;
            dropped = true;
        }
        m_wake.wakeOne();
    }
    // Emitted after the lock is released, so a directly connected slot may call back into the
    // worker without a deadlock.
    if (dropped)
        emit frameDropped();
}

// Uses the smaller of the two ratios, so the whole picture fits and its shape is kept. Example:
// 1600x1200 into 1920x1080 gives min(1.2, 0.9) = 0.9, hence 1440x1080 drawn at x = 240, y = 0. A
// null image yields a black frame.
QImage QUIStreamWorker::scaleWithLetterbox(const QImage &image) const
{
    QImage frame(m_frameSize, QImage::Format_ARGB32);
    frame.fill(QColor(0, 0, 0, 255));
    if (image.isNull() || frame.isNull())
        return frame;
    const double factor = std::min(double(m_frameSize.width()) / image.width(),
                                   double(m_frameSize.height()) / image.height());
    const int width = int(std::lround(image.width() * factor));
    const int height = int(std::lround(image.height() * factor));
    const QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&frame);
    // Source mode replaces the black pixels instead of blending with them, so the picture's own
    // alpha values are kept.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((m_frameSize.width() - width) / 2, (m_frameSize.height() - height) / 2, scaled);
    return frame;
}

void QUIStreamWorker::run()
{
    // A stop ends the thread once the queue is written: the frames grabbed
    // before the close belong to the recording.
    for (;;) {
        FrameEntry entry;
        {
            QMutexLocker lock(&m_mutex);
            while (m_queue.isEmpty() && !m_stop)
                if (!m_wake.wait(&m_mutex, kWorkerWaitMs))
                    break;
            // The queue is looked at before the stop flag, which is what lets a stopped worker
            // finish its entries. An empty queue without a stop is just a timeout, and the loop
            // waits again.
            if (m_queue.isEmpty()) {
                if (m_stop)
                    return;
                continue;
            }
            entry = m_queue.takeFirst();
        }
        const qint64 scaleStartNs = threadCpuNs();
        QImage frame = scaleWithLetterbox(entry.image);
        if (frame.format() != QImage::Format_ARGB32)
            frame = frame.convertToFormat(QImage::Format_ARGB32);
        ++m_scales;
        m_scaleCpuNs += threadCpuNs() - scaleStartNs;
        if (!m_output)
            continue;
        // One scale serves every frame of the entry.
        for (qint64 number = entry.frameNumber; number < entry.frameNumber + entry.count; ++number) {
            const qint64 writeStartNs = threadCpuNs();
            // ARGB32 rows take exactly width * 4 bytes with no padding, which is the layout the
            // output expects.
            const bool written = m_output->writeFrame(frame.constBits(), frame.width(), frame.height(), number);
            ++m_writes;
            m_writeCpuNs += threadCpuNs() - writeStartNs;
            if (written) {
                emit frameWritten(number);
                continue;
            }
            // A failed frame does not end the run; the text is stored and signalled, and the next
            // frame number is tried.
            const QString text = m_output->lastError();
            {
                QMutexLocker lock(&m_mutex);
                m_lastError = text;
            }
            emit error(text);
        }
    }
}

// The counters have no lock, hence the need for the thread to have ended. With no picture scaled
// it returns early, which also keeps the first division off zero.
void QUIStreamWorker::logCost() const
{
    if (m_scales == 0)
        return;
    ErrOut("UI stream worker: %lld pictures scaled, %.2f ms CPU each; %lld frames written, %.2f ms CPU each ",
           static_cast<long long>(m_scales), double(m_scaleCpuNs) * 1e-6 / double(m_scales),
           static_cast<long long>(m_writes), m_writes ? double(m_writeCpuNs) * 1e-6 / double(m_writes) : 0.0);
}

// ---- capture ------------------------------------------------------------------------

QUIStreamCapture::QUIStreamCapture(QObject *parent)
    : QObject(parent),
      m_clock([] {
          return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
      })
{
}

QUIStreamCapture::~QUIStreamCapture()
{
    close();
}

bool QUIStreamCapture::open(const UIStreamOutputConfig &config)
{
    if (m_open)
        close();
    if (!m_widget) {
        emit error(tr("No widget set for capture"));
        return false;
    }
    // The worker stays local until its output is open. On failure it is destroyed on return, and
    // m_worker and m_open keep their closed state.
    auto worker = std::make_unique<QUIStreamWorker>();
    worker->configure(uiStreamFrameSize(m_resolution), m_frameRate);
    connect(worker.get(), &QUIStreamWorker::frameWritten, this, &QUIStreamCapture::frameWritten,
            Qt::QueuedConnection);
    connect(worker.get(), &QUIStreamWorker::frameDropped, this, &QUIStreamCapture::onWorkerDropped,
            Qt::QueuedConnection);
    connect(worker.get(), &QUIStreamWorker::error, this, &QUIStreamCapture::onWorkerError,
            Qt::QueuedConnection);
    if (!worker->openOutput(config)) {
        const QString text = worker->lastError();
        ErrOut("UI stream: %s ", text.toUtf8().constData());
        emit error(text);
        return false;
    }
    m_worker = std::move(worker);
    m_worker->start();
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(uiStreamIntervalMs(m_frameRate));
    connect(m_timer, &QTimer::timeout, this, &QUIStreamCapture::onCaptureTimer);
    // The schedule restarts with the stream: with the due time at 0 the first tick grabs, and its
    // picture fills frame 0 and whatever else is due by then.
    m_nextFrame = 0;
    m_nextDueNs = 0;
    m_grabs = m_totalGrabNs = m_longestGrabNs = m_repeated = 0;
    m_lastPicture = QImage();
    watchRepaints();
    m_dropped = 0;
    m_dropLogged.invalidate();
    // An empty remembered text makes the next error count as new, so onWorkerError() logs it at
    // once even if m_errorLogged still runs from an earlier stream.
    m_loggedError.clear();
    m_openNs = m_clock();
    m_timer->start();
    m_open = true;
    emit opened();
    return true;
}

// Runs on the GUI thread and blocks it until the worker has written what is queued. The timer and
// the event filters go first, so no tick or repaint count comes in between. Without an open stream
// it does nothing, so the destructor may call it at any time.
void QUIStreamCapture::close()
{
    if (!m_open)
        return;
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
    for (const QPointer<QObject> &watched : qAsConst(m_watched))
        if (watched)
            watched->removeEventFilter(this);
    m_watched.clear();
    // Read once, so the last frames and the logged span refer to the same moment.
    const qint64 closeNs = elapsedNs();
    // The last picture stays on until the close: its frames are repeats.
    if (!m_lastPicture.isNull())
        m_repeated += queueDue(m_lastPicture, closeNs);
    m_lastPicture = QImage();
    logSummary(closeNs);
    m_worker->requestStop();
    m_worker->wait();
    m_worker->logCost();
    m_worker->closeOutput();
    m_worker.reset();
    // Cleared before closed() is emitted, so a slot that calls open() finds the capture closed.
    m_open = false;
    emit closed();
}

// A destination that fails, fails every frame, and a slow one drops frames
// at the frame rate: the log gets each new error text at once, a repeated
// one and the drop count at most once a second.
bool QUIStreamCapture::logDue(QElapsedTimer &last)
{
    if (last.isValid() && last.elapsed() < kLogRepeatMs)
        return false;
    last.start();
    return true;
}

void QUIStreamCapture::onWorkerError(const QString &text)
{
    if (text != m_loggedError)
        m_errorLogged.invalidate();
    if (logDue(m_errorLogged)) {
        m_loggedError = text;
        ErrOut("UI stream: %s ", text.toUtf8().constData());
    }
    // The signal is passed on for each error; only the log is thinned.
    emit error(text);
}

void QUIStreamCapture::onWorkerDropped()
{
    ++m_dropped;
    if (logDue(m_dropLogged))
        ErrOut("UI stream: %lld pictures dropped so far ", static_cast<long long>(m_dropped));
    emit frameDropped();
}

// The window must be entry 0, because eventFilter() tells it from the panels by that place. The
// panels are those found now; one added later is not counted.
void QUIStreamCapture::watchRepaints()
{
    m_windowRepaints = 0;
    m_panelPaints.clear();
    m_watched = {m_widget->window()};
    for (GLVideo *panel : m_widget->findChildren<GLVideo *>()) {
        m_watched.append(panel->surface());
        m_panelPaints.insert(panel->surface(), 0);
    }
    for (const QPointer<QObject> &watched : qAsConst(m_watched))
        watched->installEventFilter(this);
}

bool QUIStreamCapture::eventFilter(QObject *watched, QEvent *event)
{
    // Every repaint of the window's widgets is one update request of the
    // window, and every paint of a GL panel one of the panel's own window.
    if (event->type() == QEvent::UpdateRequest && watched == m_watched.value(0)) {
        ++m_windowRepaints;
    } else if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) {
        const auto panel = m_panelPaints.find(watched);
        if (panel != m_panelPaints.end())
            ++*panel;
    }
    // Only counts: the base class lets the event go on to its receiver.
    return QObject::eventFilter(watched, event);
}

// What the stream cost the GUI thread and whether it kept the rate: the
// span runs from the open to the close, so frames due in it are
// span / period + 1. The repeats among them are the picture of a late tick
// filling the frames it missed; the window's repaints bound the pictures
// that can be new.
void QUIStreamCapture::logSummary(qint64 spanNs) const
{
    if (m_grabs == 0)
        return;
    const double ms = 1e-6;
    qint64 panelPaints = 0;
    for (const qint64 paints : m_panelPaints)
        panelPaints = std::max(panelPaints, paints);
    // Numbers start at 0 and have no gaps, so m_nextFrame is also the count of frames queued. A
    // span of 1 s at 25 frames per second gives 1000 / 40 + 1 = 26.
    ErrOut("UI stream: %lld frames grabbed in %.3f s, %lld of them repeats while the GUI thread was late, "
           "GUI thread %.2f ms per grab (longest %.2f ms), %lld pictures dropped, the window repainted %lld "
           "times, its busiest GL panel %lld times ",
           static_cast<long long>(m_nextFrame), double(spanNs) * 1e-9, static_cast<long long>(m_repeated),
           double(m_totalGrabNs) * ms / double(m_grabs), double(m_longestGrabNs) * ms,
           static_cast<long long>(m_dropped), static_cast<long long>(m_windowRepaints),
           static_cast<long long>(panelPaints));
}

// Every frame due by nowNs gets the picture, and the next frame is due on
// the schedule. Returns how many frames that was.
qint64 QUIStreamCapture::queueDue(const QImage &picture, qint64 nowNs)
{
    const qint64 period = uiStreamPeriodNs(m_frameRate);
    const qint64 due = nowNs / period;
    if (due < m_nextFrame)
        return 0;
    const qint64 count = due - m_nextFrame + 1;
    m_worker->enqueueFrame(picture, m_nextFrame, count);
    m_nextFrame = due + 1;
    m_nextDueNs = m_nextFrame * period;
    return count;
}

void QUIStreamCapture::onCaptureTimer()
{
    if (!m_widget || !m_worker)
        return;
    const qint64 startNs = elapsedNs();
    if (startNs < m_nextDueNs)
        return;
    // startNs, taken before the grab, decides which frames are due; those that fall due while the
    // grab runs are left to the next tick.
    const QImage image = grabWithPanels(m_widget);
    m_lastGrabNs = elapsedNs() - startNs;
    ++m_grabs;
    m_totalGrabNs += m_lastGrabNs;
    m_longestGrabNs = std::max(m_longestGrabNs, m_lastGrabNs);
    // A failed grab leaves m_nextFrame as it was, so the next good picture fills these frames too.
    // Its time still counts in the totals.
    if (image.isNull())
        return;
    m_lastPicture = image;
    // The frames of the ticks the GUI thread missed repeat this picture.
    m_repeated += queueDue(image, startNs) - 1;
}

// ---- configuration values -------------------------------------------------------------

namespace {

// A value that cannot be read is written back with its default and saved, so it is in the
// configuration for the next start.
uint32_t configValue(const char *name, uint32_t defaultValue)
{
    uint32_t value = defaultValue;
    if (kvCFGValueDword(KVCFG_SHARED, kConfigKey, name, &value, KVCFG_READ) != 0) {
        value = defaultValue;
        kvCFGValueDword(KVCFG_SHARED, kConfigKey, name, &value, KVCFG_WRITE);
        kvCFGSave(KVCFG_SHARED, nullptr, 0);
    }
    return value;
}

} // namespace

QThreadUIStream::QThreadUIStream(QObject *parent) : QThread(parent)
{
    m_type = configValue("UIStreamType", 0);
    // Asks for the length with a null buffer first, then reads into a buffer one byte longer. If
    // the second read fails, the name is left empty.
    uint32_t length = 0;
    if (kvCFGValueString(KVCFG_SHARED, kConfigKey, "UIStreamName", nullptr, &length, KVCFG_READ) == 0 &&
        length > 0) {
        m_name.resize(int(length) + 1);
        uint32_t size = length + 1;
        if (kvCFGValueString(KVCFG_SHARED, kConfigKey, "UIStreamName", m_name.data(), &size,
                             KVCFG_READ) != 0)
            m_name.clear();
    }
    m_rate = configValue("UIStreamRate", 30);
    m_scale = configValue("UIStreamScale", 1);
    m_width = configValue("UIStreamWidth", 0);
    m_height = configValue("UIStreamHeight", 0);
    // A rate or scale of 0 keeps the default interval.
    m_interval = m_rate && m_scale ? int(1000.0 / m_rate / m_scale) : kDefaultIntervalMs;
    start();
}

QThreadUIStream::~QThreadUIStream()
{
    closing();
}

// run() has an empty body, so the thread ends soon after the start and the wait is normally short.
// A second call, such as the destructor's, finds the thread finished.
void QThreadUIStream::closing()
{
    m_stop = true;
    if (!wait(kStopWaitMs))
        qDebug() << "ThreadNDI->wait() TIMEDOUT";
}
