// The true peak of one channel: the largest magnitude of the signal
// between its samples as well as at them, found by interpolating three
// points between every two samples (four times the sample rate) with a
// windowed-sinc filter. Reads 0.05 dB or less from the analogue peak of a
// tone up to 16 kHz.
#pragma once

#include <array>
#include <cstddef>

namespace felmar::audio {

class TruePeak {
public:
    static constexpr size_t kTaps = 16; // per interpolated point

    // The largest magnitude over `frames` new samples (linear, 1 = full
    // scale). The points between the last samples wait for the samples
    // after them, so a peak shows kTaps / 2 samples late.
    float process(const float *in, size_t frames);
    // A new start: nothing is known of the signal before the next sample.
    // Its first points between samples are taken only once the filter's
    // window holds samples of the signal, so a signal that starts in the
    // middle of a wave (a tone running before the measurement began)
    // does not read the step from an assumed silence before it.
    void clear()
    {
        m_history.fill(0.0f);
        m_known = 0;
    }
    // The signal was silent up to here: a step out of it is a real one.
    void silence()
    {
        m_history.fill(0.0f);
        m_known = kTaps;
    }

private:
    std::array<float, kTaps> m_history{}; // the last kTaps samples, oldest first
    size_t m_known = 0;                   // how many of them belong to the signal
};

} // namespace felmar::audio
