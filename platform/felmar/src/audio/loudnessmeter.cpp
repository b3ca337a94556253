/*
 * Turns the stored step energies into momentary, short-term and integrated loudness, loudness
 * range and true peak. Each step refreshes the sliding figures, then adds a 400 ms block to one
 * gated histogram and a 3 s window to another, once enough steps have passed since the restart.
 * Averages are taken over energies and turned into decibels only at the end. Figures without a
 * value are NaN, which loudnessWord() turns into its "no loudness" word.
 */
#include "loudnessmeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace felmar::audio {
namespace {

constexpr double kAbsoluteGate = -70.0;
constexpr double kRelativeGate = -10.0;
constexpr double kRangeGate = -20.0;
constexpr double kRangeLow = 0.10, kRangeHigh = 0.95; // percentiles
constexpr double kBinsPerLu = 100.0;
constexpr size_t kBins = 8000; // -70 .. +10 LUFS; louder blocks share the top bin
constexpr size_t kBlockSteps = 4;  // 400 ms
constexpr size_t kShortTermSteps = LoudnessSteps::kKeptSteps; // 3 s
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

double lufsOf(double energy)
{
    return energy > 0.0 ? -0.691 + 10.0 * std::log10(energy) : -HUGE_VAL;
}

} // namespace

uint16_t loudnessWord(double lufs)
{
    // The negated test catches NaN and minus infinity as well as values at or below the gate.
    if (!(lufs > kAbsoluteGate))
        return kNoLoudness;
    // The word is the loudness in hundredths with its sign dropped: -23.0 gives 2300. Anything
    // that rounds above 0 LUFS has no such word and reads as over.
    const long hundredths = std::lround(-lufs * 100.0);
    return hundredths < 0 ? kLoudnessOver : uint16_t(hundredths);
}

// The storage is of fixed size, so a long programme takes no more memory or reading time than a
// short one.
GatedIntegrator::GatedIntegrator() : m_counts(kBins, 0), m_energies(kBins, 0.0) {}

void GatedIntegrator::add(double energy)
{
    const double lufs = lufsOf(energy);
    if (!(lufs > kAbsoluteGate))
        return;
    // -23.0 LUFS lands in bin 4700. The bin only decides what passes a gate; the exact energy is
    // summed beside the count, so the average is not rounded to bins.
    const size_t bin = std::min(kBins - 1, size_t((lufs - kAbsoluteGate) * kBinsPerLu));
    ++m_counts[bin];
    m_energies[bin] += energy;
    ++m_blocks;
    m_energy += energy;
}

void GatedIntegrator::clear()
{
    std::fill(m_counts.begin(), m_counts.end(), 0);
    std::fill(m_energies.begin(), m_energies.end(), 0.0);
    m_blocks = 0;
    m_energy = 0.0;
}

double GatedIntegrator::loudness() const
{
    if (m_blocks == 0)
        return kNone;
    // The gate moves with the mean of all blocks, so it is worked out anew on each call: a mean of
    // -23 puts it at -33 and starts the sum at bin 3700.
    const double gate = lufsOf(m_energy / double(m_blocks)) + kRelativeGate;
    // A bin counts when its blocks lie above the gate; the bin holding the
    // gate itself is split no further (0.01 LU).
    const double first = std::ceil((gate - kAbsoluteGate) * kBinsPerLu);
    uint64_t blocks = 0;
    double energy = 0.0;
    // A gate below -70 gives a negative start, which means every bin counts.
    for (size_t bin = first > 0 ? size_t(first) : 0; bin < kBins; ++bin) {
        blocks += m_counts[bin];
        energy += m_energies[bin];
    }
    return blocks ? lufsOf(energy / double(blocks)) : kNone;
}

double GatedIntegrator::range() const
{
    if (m_blocks == 0)
        return kNone;
    // The same method as in loudness(), but 20 LU below the mean, and step() feeds this histogram
    // with 3 s windows.
    const double gate = lufsOf(m_energy / double(m_blocks)) + kRangeGate;
    const double first = std::ceil((gate - kAbsoluteGate) * kBinsPerLu);
    const size_t from = first > 0 ? std::min(kBins, size_t(first)) : 0;
    uint64_t total = 0;
    for (size_t bin = from; bin < kBins; ++bin)
        total += m_counts[bin];
    if (total == 0)
        return kNone;
    // The bins at which the count reaches each percentile (the nearest
    // whole count).
    const uint64_t lowCount = uint64_t(kRangeLow * double(total) + 0.5),
                   highCount = uint64_t(kRangeHigh * double(total) + 0.5);
    uint64_t seen = 0;
    size_t low = from, high = from;
    bool lowFound = false;
    for (size_t bin = from; bin < kBins; ++bin) {
        seen += m_counts[bin];
        if (!lowFound && seen >= lowCount) {
            low = bin;
            lowFound = true;
        }
        if (seen >= highCount) {
            high = bin;
            break;
        }
    }
    return double(high - low) / kBinsPerLu;
}

LoudnessMeter::LoudnessMeter(const MeterSetup &setup)
    : m_setup(setup), m_momentary(kNone), m_shortTerm(kNone)
{
}

// A weighted sum, not an average: two channels of equal energy and weight 1 read about 3 dB above
// one alone.
double LoudnessMeter::energy(const LoudnessSteps &steps, size_t count) const
{
    double sum = 0.0;
    for (size_t i = 0; i < m_setup.inputs; ++i)
        sum += m_setup.weight[i] * steps.meanSquare(m_setup.channel[i], count);
    return sum;
}

void LoudnessMeter::step(const LoudnessSteps &steps, bool held)
{
    // Counted even while held, so blocks can be added from the first step after release without
    // waiting again.
    ++m_integrationSteps;
    if (held)
        return;
    measure(steps);
    // Both counts matter: a new meter may find 30 steps of history, yet must not integrate sound
    // from before its restart. Blocks of 400 ms added every 100 ms overlap by three steps.
    if (m_setup.inputs && steps.steps() >= kBlockSteps && m_integrationSteps >= kBlockSteps)
        m_integrator.add(energy(steps, kBlockSteps));
    // The range counts only whole 3 s windows.
    if (m_setup.inputs && steps.steps() >= kShortTermSteps && m_integrationSteps >= kShortTermSteps)
        m_range.add(energy(steps, kShortTermSteps));
    for (size_t i = 0; i < m_setup.inputs; ++i)
        m_truePeak = std::max(m_truePeak, steps.stepPeak(m_setup.channel[i]));
}

double LoudnessMeter::truePeak() const
{
    return m_truePeak > 0.0f ? 20.0 * std::log10(double(m_truePeak)) : kNone;
}

uint32_t LoudnessMeter::channels() const
{
    uint32_t mask = 0;
    // The shift needs every channel number to be below 32.
    for (size_t i = 0; i < m_setup.inputs; ++i)
        mask |= 1u << m_setup.channel[i];
    return mask;
}

void LoudnessMeter::measure(const LoudnessSteps &steps)
{
    if (m_setup.inputs == 0 || steps.steps() < kBlockSteps) {
        m_momentary = m_shortTerm = kNone;
        return;
    }
    m_momentary = lufsOf(energy(steps, kBlockSteps));
    // meanSquare() limits the count to the steps present, so after 1 s this is the average of 10
    // steps, not 30.
    m_shortTerm = lufsOf(energy(steps, kShortTermSteps));
}

// Leaves momentary and short-term as they were; a caller that has also emptied the steps must call
// measure() afterwards.
void LoudnessMeter::restartIntegration()
{
    m_integrator.clear();
    m_range.clear();
    m_integrationSteps = 0;
    m_truePeak = 0.0f;
}

uint16_t LoudnessMeter::reading() const
{
    switch (m_setup.mode) {
    case LoudnessMode::ShortTerm:
        return loudnessWord(m_shortTerm);
    case LoudnessMode::Integrated:
        // Gated afresh from the histogram on each reading, while the other two modes return values
        // stored by measure().
        return loudnessWord(integrated());
    case LoudnessMode::Momentary:
        break;
    }
    return loudnessWord(m_momentary);
}

} // namespace felmar::audio
