// Event viewer: building the viewer on a generated 100,000-line event file
// until both tables are filled, then 20 lines appended every 250 ms while
// the viewer polls: the cost of each poll on the GUI thread, the longest
// event-loop stall and the memory growth. Each figure is given as wall-clock
// time and as the GUI thread's CPU time, which other work on a shared
// machine does not inflate.
#include "boardgateway.h"
#include "eventwidget.h"

#include <felmar.h>
#include <felmar_sim.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// CPU time of the calling (GUI) thread in milliseconds.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QByteArray lines(int first, int count)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += "2024-05-06,12:00:" + QByteArray::number(i % 60).rightJustified(2, '0') + ".000,"
                + QByteArray::number(100 + i % 16) + "," + QByteArray::number(i % 7 == 0 ? 5 : 1)
                + ",SingleColor,Black frames,Y max 16; limit 20,\n";
    return text;
}


// The file and its description of a memory case: a CSV of 256 columns over
// 31,250 lines (16 MB), or a log of a million events of the board's eight
// columns.
QByteArray memoryCase(const QByteArray &name, const char **what)
{
    QByteArray text;
    if (name == "wide") {
        *what = "16 MB CSV, 256 columns x 31,250 lines";
        QByteArray header, line;
        for (int c = 0; c < 256; ++c) {
            header += (c ? "," : "") + QByteArray("c") + QByteArray::number(c);
            line += c ? ",x" : "x";
        }
        text = header + "\n";
        const QByteArray full = line + "\n";
        while (text.size() < 16000000)
            text += full;
    } else {
        *what = "1,000,000-event log, 8 columns";
        text = "Date,Time,Code,SubCode,Name,Title,Detail,Extra\n" + lines(0, 1000000);
    }
    return text;
}

long peakKiB()
{
    long peak = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
                break;
        std::fclose(f);
    }
    return peak;
}

// Opens the board, which names `path` as its event log, so the viewer's
// poll keeps to that file.
void openBoardLoggingTo(const QString &path)
{
    g_dChanInt = avOpen(1, 1, 0, nullptr, 0, 0, 0);
    FELMAR_SIM_ANSWER answer{};
    answer.words = FELMAR_SIM_TEXT | FELMAR_SIM_VALUE | FELMAR_SIM_VALUE2;
    answer.value2 = 1;
    qstrncpy(answer.text, path.toUtf8().constData(), sizeof answer.text);
    answer.result = MEDIACMD_BYTES;
    felmarSimSetAnswer(MCV_EVENT_LOG_PATH, &answer);
}

// Builds the viewer on the case's file and prints what the process holds
// and held at most, with the rows the viewer kept.
int memoryFigures(QApplication &app, const QByteArray &name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("events.csv");
    const char *what = "";
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(memoryCase(name, &what));
    }
    openBoardLoggingTo(path);
    const long before = residentKiB();
    QEventView view(path, nullptr);
    view.show();
    while (view.isLoading())
        app.processEvents(QEventLoop::AllEvents, 10);
    app.processEvents();
    const auto *table = view.findChild<QTableView *>("allEvents");
    std::printf("viewer on a %s: resident %ld MB (%+ld MB for the file), peak %ld MB; %d rows shown\n", what,
                residentKiB() / 1024, (residentKiB() - before) / 1024, peakKiB() / 1024,
                table && table->model() ? table->model()->rowCount() : 0);
    avClose(&g_dChanInt);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // "--memory wide" or "--memory million": one file's memory figures,
    // alone in the process so that its peak is its own.
    if (argc == 3 && QByteArray(argv[1]) == "--memory")
        return memoryFigures(app, argv[2]);
    QTemporaryDir dir;
    const QString path = dir.filePath("events.csv");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("Date,Time,Code,SubCode,Name,Title,Detail,Extra\n" + lines(0, 100000));
    file.flush();

    openBoardLoggingTo(path);

    const long before = residentKiB();
    QElapsedTimer build;
    build.start();
    const double buildCpu = threadMs();
    QEventView view(path, nullptr);
    view.show();
    // The file is read off the GUI thread and fills the tables by batches:
    // the longest turn of the event loop meanwhile is what the user feels.
    qint64 longestTurn = 0;
    {
        QElapsedTimer turn;
        turn.start();
        while (view.isLoading()) {
            app.processEvents(QEventLoop::AllEvents, 10);
            longestTurn = std::max(longestTurn, turn.restart());
        }
        app.processEvents();
    }
    std::printf("build viewer on 100,000 lines: %.0f ms wall clock, %.0f ms GUI-thread CPU (target 1500 ms), "
                "longest event-loop turn %lld ms\n",
                double(build.nsecsElapsed()) / 1e6, threadMs() - buildCpu, static_cast<long long>(longestTurn));
    std::printf("resident after build: %+ld KiB\n", residentKiB() - before);

    // 40 polls of 20 new lines each, timed on the GUI thread, with a 1 ms
    // ticker measuring the longest gap of the event loop.
    const long beforePolls = residentKiB();
    double longestPoll = 0, totalPoll = 0, longestPollCpu = 0, totalPollCpu = 0;
    qint64 longestStall = 0;
    QElapsedTimer since;
    since.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, since.restart());
    });
    ticker.start(1);
    int next = 100000;
    QTimer appender;
    int polls = 0;
    QObject::connect(&appender, &QTimer::timeout, [&] {
        file.write(lines(next, 20));
        file.flush();
        next += 20;
        QElapsedTimer poll;
        poll.start();
        const double pollCpu = threadMs();
        QMetaObject::invokeMethod(&view, "onUpdate");
        const double cpu = threadMs() - pollCpu;
        const double ms = double(poll.nsecsElapsed()) / 1e6;
        longestPoll = std::max(longestPoll, ms);
        totalPoll += ms;
        longestPollCpu = std::max(longestPollCpu, cpu);
        totalPollCpu += cpu;
        if (++polls == 40)
            app.quit();
    });
    appender.start(250);
    since.restart();
    app.exec();
    std::printf("poll with 20 new lines: GUI-thread CPU mean %.2f ms, longest %.2f ms (target 20 ms); "
                "wall clock mean %.2f ms, longest %.2f ms\n",
                totalPollCpu / polls, longestPollCpu, totalPoll / polls, longestPoll);
    std::printf("longest event-loop stall: %lld ms\n", static_cast<long long>(longestStall));
    std::printf("resident growth over %d polls: %+ld KiB\n", polls, residentKiB() - beforePolls);
    avClose(&g_dChanInt);
    return 0;
}
