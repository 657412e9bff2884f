#include "tuning.h"

#include "errors.h"

#include <algorithm>
#include <cmath>

namespace tph {

namespace {

// XM note 49 (C-4) with relative note 0 and finetune 0 plays a sample at
// this rate.
constexpr long double C4PlayRate = 8363.0L;
constexpr long double C4Pitch = 60.0L;

// Smallest divisor-part q of `period` with v[i] == v[i + q] around the loop.
std::int64_t ExactSubPeriod(const std::vector<std::int16_t>& v, std::int64_t start, std::int64_t period)
{
    for (std::int64_t q = 1; q < period; ++q) {
        if (period % q != 0)
            continue;
        bool same = true;
        for (std::int64_t i = 0; i < period && same; ++i)
            same = v[start + i] == v[start + (i + q) % period];
        if (same)
            return q;
    }
    return period;
}

// On a rendering that has not settled (a slide, a long envelope), the part
// of the period the values come nearest to repeating with, over the end of
// the rendering: within 0.1 % of their energy, else the whole period.
std::int64_t NearSubPeriod(const std::vector<std::int16_t>& v, std::int64_t period)
{
    const auto n = static_cast<std::int64_t>(v.size());
    const std::int64_t span = std::min<std::int64_t>(n - period, 8 * period + 4096);
    if (span <= 0)
        return period;
    const std::int64_t from = n - span - period;
    long double energy = 0;
    for (std::int64_t i = from; i < from + span; ++i)
        energy += static_cast<long double>(v[i]) * v[i];
    for (std::int64_t q = 1; q < period; ++q) {
        if (period % q != 0)
            continue;
        long double diff = 0;
        for (std::int64_t i = from; i < from + span; ++i) {
            const long double d = static_cast<long double>(v[i]) - v[i + q];
            diff += d * d;
        }
        if (diff <= 1e-3L * energy)
            return q;
    }
    return period;
}

} // namespace

long double PitchOfFrequency(long double hz) { return 69.0L + 12.0L * std::log2(hz / 440.0L); }

long double FrequencyOfPitch(long double pitch) { return 440.0L * std::exp2((pitch - 69.0L) / 12.0L); }

XITuning XITuningFor(long double pitch, int rate)
{
    // C-4 plays at C4PlayRate x 2^(semitones / 12); the sample sounds
    // `pitch` at `rate`, so it sounds C-4 when played at
    // rate x 2^((60 - pitch) / 12).
    const long double semitones = C4Pitch - pitch + 12.0L * std::log2(rate / C4PlayRate);
    long long steps = std::llround(semitones * 128.0L);
    steps = std::clamp(steps, -96LL * 128, 95LL * 128 + 127);
    // The note below, the finetune (0..127) above it.
    const long long note = steps >= 0 ? steps / 128 : -((-steps + 127) / 128);
    const long long fine = steps - note * 128;
    return {static_cast<std::int8_t>(note), static_cast<std::int8_t>(fine)};
}

long double PitchOfXITuning(XITuning t, int rate)
{
    const long double semitones = t.RelativeNote + t.Finetune / 128.0L;
    return C4Pitch - semitones + 12.0L * std::log2(rate / C4PlayRate);
}

SmplTuning SmplTuningFor(long double pitch)
{
    pitch = std::clamp(pitch, 0.0L, 127.0L);
    long double unity = std::floor(pitch);
    long double fraction = std::round((pitch - unity) * 4294967296.0L);
    if (fraction >= 4294967296.0L) {
        unity += 1;
        fraction = 0;
    }
    return {static_cast<std::uint32_t>(unity), static_cast<std::uint32_t>(fraction)};
}

long double RenderedFrequency(const std::vector<std::int16_t>& values, const SettledLoop& settled,
                              const TInstrumentRec& instrument)
{
    if (std::all_of(values.begin(), values.end(), [](std::int16_t v) { return v == 0; }))
        throw RuntimeError("--tune auto: the sample is silent, so it has no pitch");
    std::int64_t period;
    if (settled.Found()) {
        period = ExactSubPeriod(values, settled.Start, settled.Period);
    } else {
        // The synchroniser's period as the renderer computes it.
        const long double f2 = ToExtended(instrument.Osc2Freq);
        const long double samples = f2 > 0 ? 44100.0L / f2 : 0;
        if (!(samples >= 0.5L && samples < 2147483647.0L))
            throw RuntimeError("--tune auto: oscillator 2's frequency gives the sample no period");
        period = NearSubPeriod(values, Round(samples));
    }
    return 44100.0L / static_cast<long double>(period);
}

long double PitchFor(const TuneRequest& tune, const std::vector<std::int16_t>& values, const SettledLoop& settled,
                     const TInstrumentRec& instrument, int rate)
{
    switch (tune.Mode) {
    case TuneMode::Auto: return PitchOfFrequency(RenderedFrequency(values, settled, instrument));
    case TuneMode::Note: return tune.Note;
    case TuneMode::Fixed: break;
    }
    return PitchOfXITuning(FixedXITuning, rate);
}

} // namespace tph
