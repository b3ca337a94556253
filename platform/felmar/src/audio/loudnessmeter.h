// One loudness meter: momentary (400 ms), short-term (3 s) and gated
// integrated loudness of the channels its setup names, updated after every
// 100 ms step of the K-weighted history, the loudness range of its
// short-term values and the largest true peak of its channels since
// integration started, and the reading of its mode.
#pragma once

#include "kweighting.h"
#include "meterformat.h"

#include <vector>

namespace felmar::audio {

// Reading of a meter without a measurement: no channels, nothing above the
// -70 LUFS gate, or no 400 ms block yet.
constexpr uint16_t kNoLoudness = 0xFFFF;
// Reading of a meter above 0 LUFS, which hundredths below zero cannot
// carry: marked as an over, never passed off as 0.00.
constexpr uint16_t kLoudnessOver = 0xFFFE;

// LUFS as the board answers it: hundredths below zero, kNoLoudness for
// anything at or below the absolute gate (or not a number), kLoudnessOver
// above 0 LUFS.
uint16_t loudnessWord(double lufs);

// Gated integrated loudness of 400 ms blocks: blocks above the absolute
// gate (-70 LUFS) count; of them, those above the relative gate (10 LU
// below their mean loudness) make the result. Blocks are kept as energy
// sums in 0.01 LU bins, so the memory stays fixed however long it runs.
class GatedIntegrator {
public:
    GatedIntegrator();
    // A block's energy: the weighted sum of its channels' mean squares.
    void add(double energy);
    void clear();
    // LUFS; not a number while no block passed the absolute gate.
    double loudness() const;
    // The loudness range of short-term values: the spread in LU from the
    // 10th to the 95th percentile of the values above the absolute gate and
    // 20 LU below their mean; not a number while none passed the gate.
    double range() const;

private:
    std::vector<uint64_t> m_counts;
    std::vector<double> m_energies;
    uint64_t m_blocks = 0;
    double m_energy = 0.0;
};

class LoudnessMeter {
public:
    explicit LoudnessMeter(const MeterSetup &setup = {});

    // After each completed step. A held meter keeps its readings and
    // counts no blocks into the integration.
    void step(const LoudnessSteps &steps, bool held);
    // Momentary and short-term anew from the history, counting nothing
    // (a meter set up while the audio runs reads at once).
    void measure(const LoudnessSteps &steps);
    void restartIntegration();

    // LUFS, not a number while there is no measurement.
    double momentary() const { return m_momentary; }
    double shortTerm() const { return m_shortTerm; }
    double integrated() const { return m_integrator.loudness(); }
    double range() const { return m_range.range(); }
    // dBTP, not a number while the channels were silent.
    double truePeak() const;
    bool measures() const { return m_setup.inputs != 0; }
    LoudnessMode mode() const { return m_setup.mode; }
    // The channels the meter reads (bit c: channel c).
    uint32_t channels() const;
    uint16_t reading() const;

private:
    double energy(const LoudnessSteps &steps, size_t count) const;

    MeterSetup m_setup;
    GatedIntegrator m_integrator, m_range;
    size_t m_integrationSteps = 0;
    float m_truePeak = 0.0f;
    double m_momentary, m_shortTerm;
};

} // namespace felmar::audio
