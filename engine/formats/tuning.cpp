#include "formats/tuning.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>

namespace tph {

namespace {

// XM note 49 (C-4) with relative note 0 and finetune 0 plays a sample at
// this rate.
constexpr long double C4PlayRate = 8363.0L;
constexpr long double C4Pitch = 60.0L;

// The values as a function of time, read between them linearly.
template <typename At>
long double Between(const At& at, long double t)
{
    const long double whole = std::floor(t);
    const auto i = static_cast<std::int64_t>(whole);
    const long double f = t - whole;
    return f == 0 ? at(i) : at(i) * (1 - f) + at(i + 1) * f;
}

// The shortest lag period / d (d = 64 down to 1) at which the `count`
// values from 0 repeat to within 0.1 % of their energy: a table holding two
// cycles at an odd period sounds an octave above it, though it repeats
// exactly only with the whole period.
template <typename At>
long double RepeatLag(const At& at, std::int64_t count, std::int64_t period)
{
    long double energy = 0;
    for (std::int64_t i = 0; i < count; ++i)
        energy += at(i) * at(i);
    for (std::int64_t d = std::min<std::int64_t>(64, period); d > 1; --d) {
        const long double lag = static_cast<long double>(period) / d;
        long double diff = 0;
        for (std::int64_t i = 0; i < count && diff <= 1e-3L * energy; ++i) {
            const long double e = at(i) - Between(at, i + lag);
            diff += e * e;
        }
        if (diff <= 1e-3L * energy)
            return lag;
    }
    return static_cast<long double>(period);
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
    if (settled.Found()) {
        // One period of the settled values, all around.
        const std::int64_t start = settled.Start, p = settled.Period;
        const auto at = [&](std::int64_t i) -> long double { return values[start + i % p]; };
        return RenderRate / RepeatLag(at, p, p);
    }
    // The synchroniser's period as the renderer computes it, and the values
    // over the end of the rendering.
    const long double f2 = ToExtended(instrument.Osc2Freq);
    const long double samples = f2 > 0 ? RenderRate / f2 : 0;
    if (!(samples >= 0.5L && samples < 2147483647.0L))
        throw RuntimeError("--tune auto: oscillator 2's frequency gives the sample no period");
    const std::int64_t p = std::max<std::int64_t>(1, Round(samples));
    const auto n = static_cast<std::int64_t>(values.size());
    const std::int64_t span = std::min<std::int64_t>(n - p - 1, 8 * p + 4096);
    if (span <= 0)
        return RenderRate / static_cast<long double>(p);
    const std::int64_t from = n - span - p - 1;
    const auto at = [&](std::int64_t i) -> long double { return values[from + i]; };
    return RenderRate / RepeatLag(at, span, p);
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
