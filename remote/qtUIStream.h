#pragma once

// Streaming the main window as video. A timer on the GUI thread grabs the
// window at the stream's rate (QUIStreamCapture); a worker thread scales
// each grab into the stream's frame with black borders and writes it to
// one output (QUIStreamWorker, QUIStreamOutput).
//
// The stream keeps real time: frame n is due n periods after open, and a
// frame's number is its timestamp. A tick that comes late (the GUI thread
// was busy) grabs once and that picture fills every frame due since the
// last grab, so the numbers stay contiguous and never fall behind the clock.
//
// Threads: the capture (open, close, the timer and its grabs) lives on the
// GUI thread. The worker's queue is shared under its mutex; the worker
// never holds the mutex while it scales or writes. The output is opened
// before the worker thread starts and closed after it has ended, so only
// one thread uses it at a time.

#include "uistreamtypes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;
class QUIStreamOutput;

// Timer interval and frame period of a rate.
int uiStreamIntervalMs(UIStreamFrameRate rate);
qint64 uiStreamPeriodNs(UIStreamFrameRate rate);
QSize uiStreamFrameSize(UIStreamResolution resolution);

class QUIStreamWorker : public QThread
{
    Q_OBJECT
public:
    // One grab and the run of frame numbers it fills.
    struct FrameEntry {
        QImage image;
        qint64 frameNumber;
        qint64 count;
    };
    static constexpr int kMaxQueued = 3;

    QUIStreamWorker();
    ~QUIStreamWorker() override;

    void configure(QSize frameSize, UIStreamFrameRate rate);
    bool openOutput(const UIStreamOutputConfig &config);
    void closeOutput();
    QString lastError() const;
    void requestStop();
    // Queues a grab for frames frameNumber .. frameNumber + count - 1; a full
    // queue drops its oldest picture and the next one fills its frames.
    void enqueueFrame(const QImage &image, qint64 frameNumber, qint64 count = 1);
    QImage scaleWithLetterbox(const QImage &image) const;
    // Logs the thread's CPU per scale and per write; call after it has ended.
    void logCost() const;

signals:
    void frameWritten(qint64 frameNumber);
    void frameDropped();
    void error(QString message);

protected:
    void run() override;

private:
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QList<FrameEntry> m_queue;
    std::atomic<bool> m_stop{false};
    QSize m_frameSize;
    UIStreamFrameRate m_rate = UIStream2997;
    std::unique_ptr<QUIStreamOutput> m_output;
    QString m_lastError;
    // Touched by the worker thread only, read once it has ended.
    qint64 m_scales = 0;
    qint64 m_scaleCpuNs = 0;
    qint64 m_writes = 0;
    qint64 m_writeCpuNs = 0;
};

class QUIStreamCapture : public QObject
{
    Q_OBJECT
public:
    // Monotonic nanoseconds from any origin.
    using Clock = std::function<qint64()>;

    explicit QUIStreamCapture(QObject *parent);
    ~QUIStreamCapture() override;

    // The clock the schedule runs on (tests inject their own); set before open.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setWidget(QWidget *widget) { m_widget = widget; }
    void setResolution(UIStreamResolution resolution) { m_resolution = resolution; }
    void setFrameRate(UIStreamFrameRate rate) { m_frameRate = rate; }
    bool open(const UIStreamOutputConfig &config);
    void close();
    bool isOpen() const { return m_open; }
    UIStreamResolution resolution() const { return m_resolution; }
    UIStreamFrameRate frameRate() const { return m_frameRate; }
    // Nanoseconds the GUI thread spent in the last grab (for measurements).
    qint64 lastGrabNs() const { return m_lastGrabNs; }
    // Frames since open that repeat a grab because their tick came late.
    qint64 repeatedFrames() const { return m_repeated; }

signals:
    void opened();
    void closed();
    void error(QString message);
    void frameDropped();
    void frameWritten(qint64 frameNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onCaptureTimer();
    void onWorkerError(const QString &text);
    void onWorkerDropped();

private:
    void logSummary(qint64 spanNs) const;
    qint64 queueDue(const QImage &picture, qint64 nowNs);
    qint64 elapsedNs() const { return m_clock() - m_openNs; }
    void watchRepaints();
    QPointer<QWidget> m_widget;
    // The last picture fills the frames due up to the close.
    QImage m_lastPicture;
    // The window's own repaints, which bound the pictures that can be new:
    // its update requests and the paints of each GL panel it held at open.
    QList<QPointer<QObject>> m_watched;
    QHash<const QObject *, qint64> m_panelPaints;
    qint64 m_windowRepaints = 0;
    UIStreamResolution m_resolution = UIStream1080p;
    UIStreamFrameRate m_frameRate = UIStream2997;
    QTimer *m_timer = nullptr;
    std::unique_ptr<QUIStreamWorker> m_worker;
    bool m_open = false;
    qint64 m_nextFrame = 0;
    qint64 m_nextDueNs = 0;
    Clock m_clock;
    qint64 m_openNs = 0;
    qint64 m_lastGrabNs = 0;
    // The GUI thread's time in grabs since open, for the closing log line.
    qint64 m_grabs = 0;
    qint64 m_totalGrabNs = 0;
    qint64 m_longestGrabNs = 0;
    qint64 m_repeated = 0;
    // What reached the log, so that a repeat does not flood it.
    static bool logDue(QElapsedTimer &last);
    qint64 m_dropped = 0;
    QElapsedTimer m_dropLogged;
    QString m_loggedError;
    QElapsedTimer m_errorLogged;
};

// The "HKX\Config" values of the UI stream, read once at start.
class QThreadUIStream : public QThread
{
    Q_OBJECT
public:
    explicit QThreadUIStream(QObject *parent);
    ~QThreadUIStream() override;

    void closing();
    int intervalMs() const { return m_interval; }

protected:
    void run() override {}

private:
    std::atomic<bool> m_stop{false};
    uint32_t m_type = 0;
    QByteArray m_name;
    uint32_t m_rate = 30;
    uint32_t m_scale = 1;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int m_interval = 33;
};
