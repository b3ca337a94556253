// The IP video dialog's speed: GUI time of one clock read-out tick per clock
// source, Cancel's replay of every flow to the simulated board, and reading
// a 1 MiB crafted session description. Prints medians in milliseconds.
#include "ipseams.h"
#include "ipvideoconfig.h"
#include "sdp.h"

#include <boardgateway.h>
#include <felmar.h>
#include <zivereraz.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Takes its own copy, so sorting leaves the caller's order alone. The vector must not be empty;
// with an even count the upper middle value is returned, so 2000 runs give sorted element 1000.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times each call of f separately, so a few slow runs hardly move the result. runs must be at
// least 1, since median() indexes the vector unchecked.
template <typename F>
double medianMs(int runs, F f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

QByteArray craftedSdp(int bytes)
{
    QByteArray text = "v=0\r\no=- 1 0 IN IP4 10.0.0.1\r\ns=x\r\nt=0 0\r\n";
    for (int n = 0; text.size() < bytes; ++n)
        text += QString("m=audio %1 RTP/AVP 96\r\nc=IN IP4 239.1.%2.%3/64\r\n"
                        "a=source-filter: incl IN IP4 239.1.%2.%3 10.0.0.2\r\na=rtpmap:96 L24/48000/2\r\n"
                        "a=ptime:1\r\na=recvonly\r\n")
                    .arg(5000 + n % 60000)
                    .arg(n / 250 % 250)
                    .arg(n % 250 + 1)
                    .toLatin1();
    // The loop overshoots, so the cut to the exact size can end the text in the middle of a line.
    return text.left(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    // The environment has to be set before QApplication is constructed, which picks its platform
    // plug-in then.
    QTemporaryDir home;
    for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(var, home.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Returns at once, as no user is there to close a modal dialog.
    ipSeams().runModal = [](QDialog *) { return 0; };

    avSetActiveBoard(1);
    g_dChanInt = avOpen(1, 0xFFFF, 0, "", 0, 0, 0);
    {
        // The block destroys the dialog before the board handle is closed at the end.
        QIPVideoConfig dialog(nullptr);
        // Handed straight to timerEvent(), so no run waits for the real timer.
        QTimerEvent tick(dialog.timerId);
        for (int source = 0; source < dialog.clockSourceCombo->count(); ++source) {
            dialog.clockSourceCombo->setCurrentIndex(source);
            dialog.checkPTP();
            const double ms = medianMs(2000, [&] { dialog.timerEvent(&tick); });
            std::printf("read-out tick, %-20s median %.4f ms (target at most 0.2)\n",
                        dialog.clockSourceCombo->currentText().toUtf8().constData(), ms);
        }
    }
    {
        QIPVideoConfig dialog(nullptr);
        const double cancelMs = medianMs(21, [&] { dialog.cancel(); });
        std::printf("Cancel's replay of all flows, median %.2f ms (target at most 50)\n", cancelMs);
    }
    const QByteArray text = craftedSdp(1 << 20);
    // An empty result aborts, so that a failed parse cannot pass as a fast one.
    const double readMs = medianMs(21, [&] {
        const sdp::Applied applied = sdp::apply(sdp::parse(text), [](const char *) { return false; });
        if (applied.writes.isEmpty())
            std::abort();
    });
    std::printf("reading a 1 MiB crafted SDP, median %.2f ms (target at most 50)\n", readMs);
    avClose(&g_dChanInt);
    return 0;
}
