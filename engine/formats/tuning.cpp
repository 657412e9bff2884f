#include "formats/tuning.h"

#include "core/errors.h"
#include "formats/sounding_part.h"

#include <algorithm>
#include <cmath>

namespace tph {

namespace {

// XM note 49 (C-4) with relative note 0 and finetune 0 plays a sample at
// this rate.
constexpr long double C4PlayRate = 8363.0L;
constexpr long double C4Pitch = 60.0L;

// How much the `count` values from x[0] differ from themselves `lag` later,
// read between values linearly there. The lag is a whole number of values
// and a fraction at least 1/64 from either end, so value i + lag lies
// between x[i + whole] and the one after, however i + lag rounds; the
// fraction is taken from the rounded sum, value by value.
long double Difference(const std::int16_t* x, std::int64_t count, long double lag)
{
    const auto whole = static_cast<std::int64_t>(std::floor(lag));
    long double sum = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const long double f = (i + lag) - static_cast<long double>(i + whole);
        const long double a = x[i + whole], b = x[i + whole + 1];
        const long double e = x[i] - (f == 0 ? a : a * (1 - f) + b * f);
        sum += e * e;
    }
    return sum;
}

// A repeat is heard where the difference at a lag is below a tenth of its
// mean over the shorter lags (the cumulative mean normalised difference,
// as pitch trackers use it): level and offset do not matter, and a slowly
// changing level or timbre still repeats.
constexpr long double RepeatLimit = 0.1L;

// Difference at a whole lag, in whole numbers: the same sum (squares of
// 16-bit differences add up far below 2^63, so it is exact either way), at
// a fraction of the cost for the long periods of low notes.
std::int64_t WholeDifference(const std::int16_t* x, std::int64_t count, std::int64_t lag)
{
    std::uint64_t sum = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const auto e = static_cast<std::uint32_t>(std::int32_t{x[i]} - std::int32_t{x[i + lag]});
        sum += e * e; // below 2^32: |e| < 2^16
    }
    return static_cast<std::int64_t>(sum);
}

// The most parts d (64 down to 1, each at least 2 values) of the period at
// which the values repeat: a table holding two cycles at an odd period
// sounds an octave above it, though it repeats exactly only with the whole
// period, and a modulator that runs several cycles to the carrier's one is
// heard at its own pitch once the carrier barely moves. 0 when not even the
// whole period repeats: the sound has no clear pitch.
int RepeatParts(const std::int16_t* x, std::int64_t count, std::int64_t period)
{
    std::vector<std::int64_t> cumulative(static_cast<std::size_t>(period) + 1, 0);
    for (std::int64_t lag = 1; lag <= period; ++lag)
        cumulative[static_cast<std::size_t>(lag)] =
            cumulative[static_cast<std::size_t>(lag - 1)] + WholeDifference(x, count, lag);
    for (std::int64_t d = std::min<std::int64_t>(64, period / 2); d >= 1; --d) {
        const long double lag = static_cast<long double>(period) / d;
        const auto below = static_cast<std::int64_t>(std::floor(lag));
        const long double mean = static_cast<long double>(cumulative[static_cast<std::size_t>(below)]) /
                                 static_cast<long double>(below);
        const long double difference = period % d == 0
                                           ? static_cast<long double>(WholeDifference(x, count, period / d))
                                           : Difference(x, count, lag);
        if (mean > 0 && difference <= RepeatLimit * mean)
            return static_cast<int>(d);
    }
    return 0;
}

// 8.18 Hz, MIDI note 0: a longer period is no note.
constexpr std::int64_t LongestPeriod = 5394;

constexpr const char* NoClearPitch =
    "--tune auto: the sound has no clear pitch (it does not repeat with oscillator 2's period where it is loudest); "
    "give the note it sounds as --tune NOTE";

} // namespace

long double PitchOfFrequency(long double hz) { return 69.0L + 12.0L * std::log2(hz / 440.0L); }

long double FrequencyOfPitch(long double pitch) { return 440.0L * std::exp2((pitch - 69.0L) / 12.0L); }

namespace {

// C-4 plays at C4PlayRate x 2^(semitones / 12); the sample sounds `pitch`
// at `rate`, so it sounds C-4 when played at rate x 2^((60 - pitch) / 12).
// In 1/128 semitones.
long double XISteps(long double pitch, int rate)
{
    return 128.0L * (C4Pitch - pitch + 12.0L * std::log2(rate / C4PlayRate));
}

// The note below, the finetune (0..127) above it.
XITuning XIFields(long long steps)
{
    steps = std::clamp(steps, -96LL * 128, 95LL * 128 + 127);
    const long long note = steps >= 0 ? steps / 128 : -((-steps + 127) / 128);
    const long long fine = steps - note * 128;
    return {static_cast<std::int8_t>(note), static_cast<std::int8_t>(fine)};
}

} // namespace

XITuning XITuningFor(long double pitch, int rate) { return XIFields(std::llround(XISteps(pitch, rate))); }

XITuning XITuningForPlayers(long double pitch, int rate)
{
    const long double steps = XISteps(pitch, rate);
    const long long step = 8 * std::llround(steps / 8);
    return XIFields(step + std::clamp<long long>(std::llround(steps - step), 0, 7));
}

long double XIStepOffset(long double pitch, int rate)
{
    const long double steps = XISteps(pitch, rate);
    return std::abs(steps - 8 * std::round(steps / 8)) / 128;
}

long double PitchOfXITuning(XITuning t, int rate)
{
    const long double semitones = t.RelativeNote + t.Finetune / 128.0L;
    return C4Pitch - semitones + 12.0L * std::log2(rate / C4PlayRate);
}

std::uint32_t C5SpeedFor(long double pitch, int rate)
{
    const long double speed = rate * std::exp2((C4Pitch - pitch) / 12.0L);
    return static_cast<std::uint32_t>(std::clamp<long double>(std::round(speed), 1, 9'999'999));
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

MeasuredRepeat MeasureRepeat(const std::vector<std::int16_t>& values, const TInstrumentRec& instrument)
{
    MeasuredRepeat m;
    if (AudibleEnd(values) == 0) {
        m.Fault = RepeatFault::Silent;
        return m;
    }
    // The synchroniser's period as the renderer computes it, measured where
    // the sound is loudest: a sound that dies away has nothing to measure in
    // its tail.
    const long double f2 = ToExtended(instrument.Osc2Freq);
    const long double samples = f2 > 0 ? RenderRate / f2 : 0;
    if (!(samples >= 0.5L && samples < 2147483647.0L)) {
        m.Fault = RepeatFault::NoPeriod;
        return m;
    }
    const std::int64_t p = std::max<std::int64_t>(1, Round(samples));
    m.Period = p;
    m.Fault = RepeatFault::NoClearPitch;
    if (p > LongestPeriod)
        return m;
    const auto n = static_cast<std::int64_t>(values.size());
    const std::int64_t span = std::min<std::int64_t>(n - p - 1, std::max<std::int64_t>(4 * p, 4096));
    if (span < 2 * p)
        return m;
    const Stretch loud = LoudestStretch(values, span + p + 1);
    const int parts = p == 1 ? 1 : RepeatParts(values.data() + loud.Start, span, p);
    if (parts == 0)
        return m;
    m.Parts = parts;
    m.Fault = RepeatFault::None;
    return m;
}

long double MeasuredRepeat::Frequency() const { return RepeatFrequency(Period, Parts); }

long double RepeatFrequency(std::int64_t period, int parts)
{
    const long double lag = period == 1 ? 1.0L : static_cast<long double>(period) / parts;
    return RenderRate / lag;
}

long double RenderedFrequency(const std::vector<std::int16_t>& values, const SettledLoop&,
                              const TInstrumentRec& instrument)
{
    const MeasuredRepeat m = MeasureRepeat(values, instrument);
    switch (m.Fault) {
    case RepeatFault::Silent: throw RuntimeError("--tune auto: the sample is silent, so it has no pitch");
    case RepeatFault::NoPeriod: throw RuntimeError("--tune auto: oscillator 2's frequency gives the sample no period");
    case RepeatFault::NoClearPitch: throw RuntimeError(NoClearPitch);
    case RepeatFault::None: break;
    }
    return m.Frequency();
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
