/*
 * Makes instruments from a seed by drawing control positions and switches, rendering each try and
 * judging it by peak and clipping. RandomInstrument draws whole instruments until one is useful;
 * Mutate starts each try from the given state, moves a few sliders and prefers a result whose peak
 * stays within 1 dB. Slider values are written as positions through the control table. The order
 * of the draws is part of the result: adding, removing or moving one changes what the later draws
 * give for the same seed.
 */
#include "edit/randomise.h"

#include "edit/control_table.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "dsp/real48.h"
#include "render/renderer.h"
#include "dsp/wave_kind.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace tph {

std::uint64_t SplitMix64::Next()
{
    // The assignment also advances State. The mixing below works on the copy `z`, so State itself
    // stays a plain counter modulo 2^64.
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint32_t SplitMix64::Below(std::uint32_t n)
{
    // Scales the upper 32 bits to the range without a division: with n = 100, an upper half of
    // 0x80000000 gives 50. The product of two 32-bit values fits in 64 bits.
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
}

// `lo` must not be above `hi`. Equal ends give that value but still use up one draw.
int SplitMix64::Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo + 1))); }

bool SplitMix64::Chance(int percent) { return static_cast<int>(Below(100)) < percent; }

namespace {

constexpr int AudiblePeak = 1037; // -30 dBFS of 32768

// Collects what the renderer writes and keeps only the measures.
class Meter : public SampleSink {
public:
    explicit Meter(int clipLevel) : clipLevel_(clipLevel) {}
    void Write(const void* data, std::size_t size) override
    {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            // The bytes 00 80 become -32768 through the 16-bit cast; as an int its magnitude 32768
            // can be held. A lone last byte of a write is dropped, so samples must not be split
            // between calls.
            const int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8)));
            const int a = std::abs(v);
            if (a > peak)
                peak = a;
            if (a >= clipLevel_)
                ++clipped;
            ++count;
        }
    }
    int peak = 0;
    long long clipped = 0, count = 0;

private:
    int clipLevel_;
};

const ControlEntry& Entry(ControlId control) { return Control(control); }

// Sets a slider's field from a position, as moving the slider does.
void Put(TInstrumentRec& r, ControlId control, int position) { WriteSlider(Entry(control), position, r); }

int Useful(SplitMix64& g, ControlId control)
{
    const ControlEntry& c = Entry(control);
    return g.Between(c.UsefulMinimum, c.UsefulMaximum);
}

// A factor box's value as typing "W.F" into it stores it.
Real48 Tenths(int tenths)
{
    // 15 becomes "1.5" and 5 becomes "0.5". The dereference counts on such text parsing, so
    // `tenths` must not be negative.
    const std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    return ToReal48(RoundReal48(*ParseNumber(text)));
}

// Whole-number pitches of the notes A1 to A5: oscillator 2 is the carrier.
constexpr std::array<int, 49> NotePitches = {55,  58,  62,  65,  69,  73,  78,  82,  87,  92,  98,  104, 110,
                                             117, 123, 131, 139, 147, 156, 165, 175, 185, 196, 208, 220, 233,
                                             247, 262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494,
                                             523, 554, 587, 622, 659, 698, 740, 784, 831, 880};
// Oscillator 1 sounds at ten times its setting and restarts with oscillator
// 2's period: ratios of its pitch to the carrier's, in tenths, that give
// harmonic spectra.
constexpr std::array<int, 9> RatioTenths = {5, 10, 15, 20, 30, 40, 50, 60, 80};
// The built-in kinds that have a menu item, silence excluded.
constexpr std::array<std::uint8_t, 11> Kinds = {wkSine,         wkSquare,          wkSawTooth,
                                                wkTriangular,   wkExponentialTooth, wkLogarithmicTooth,
                                                wkSquareDutyCycle, wkPulse,        wkParabolicTooth,
                                                wkCircular,     wkRampTooth};

void Envelope(SplitMix64& g, TInstrumentRec& r, int osc, int lengthMs)
{
    const ControlId attack = osc == 1 ? ControlId::Osc1Attack : ControlId::Osc2Attack;
    const ControlId decay = osc == 1 ? ControlId::Osc1Decay : ControlId::Osc2Decay;
    (osc == 1 ? r.Osc1EnvOn : r.Osc2EnvOn) = 1;
    // Half percussive (up to 20 ms), half a softer onset.
    Put(r, attack, g.Chance(50) ? g.Between(0, 10) : Useful(g, attack));
    // The decay ends between 40 % and 120 % of the length: 8 ms per step.
    const int decayMs = lengthMs * g.Between(40, 120) / 100;
    // A 1000 ms sound with 40 % drawn gives 400 ms, which is position 50. Short results are lifted
    // to the useful minimum.
    const ControlEntry& d = Entry(decay);
    Put(r, decay, std::max(d.UsefulMinimum, decayMs / 8));
}

// The generator comes by reference, so a further call goes on in the same sequence and draws a
// different instrument, though the name carries the same seed.
InstrumentState Draw(SplitMix64& g, std::uint64_t seed)
{
    InstrumentState s;
    TInstrumentRec& r = s.Instrument;
    r = FreshInstrument();
    r.InstrName.assign("Random " + std::to_string(seed));

    Put(r, ControlId::SampleLength, Useful(g, ControlId::SampleLength));
    // Read back from the stored field, so the envelopes follow the length the record really holds.
    const int lengthMs = Round(ToExtended(r.SampleLength) * 1000);

    r.Osc1Kind = Kinds[g.Below(Kinds.size())];
    r.Osc2Kind = Kinds[g.Below(Kinds.size())];
    const int carrier = NotePitches[g.Below(NotePitches.size())];
    const int ratio = RatioTenths[g.Below(RatioTenths.size())];
    Put(r, ControlId::Osc2Freq, carrier);
    // Rounds to the nearest whole setting: carrier 220 with ratio 15 gives (3300 + 50) / 100 = 33,
    // which sounds at 330, one and a half times the carrier. The smallest pair, 55 and 5, still
    // gives 3.
    Put(r, ControlId::Osc1Freq, std::max(1, (carrier * ratio + 50) / 100));
    Put(r, ControlId::Osc1Ampl, Useful(g, ControlId::Osc1Ampl));
    Put(r, ControlId::Osc2Ampl, Useful(g, ControlId::Osc2Ampl));

    if (g.Chance(75))
        Envelope(g, r, 2, lengthMs);
    if (g.Chance(50))
        Envelope(g, r, 1, lengthMs);

    // The amounts below are set even when their switch is off, so switching one on later finds a
    // useful value.
    r.SmoothOn = g.Chance(50) ? 1 : 0;
    Put(r, ControlId::SmoothPower, Useful(g, ControlId::SmoothPower));
    r.PinchOn = g.Chance(20) ? 1 : 0;
    Put(r, ControlId::PinchPower, Useful(g, ControlId::PinchPower));
    Put(r, ControlId::PinchThreshold, Useful(g, ControlId::PinchThreshold));
    r.SlideOn = g.Chance(25) ? 1 : 0;
    Put(r, ControlId::SlideRatio, Useful(g, ControlId::SlideRatio));
    r.SlideUpDown = g.Chance(50) ? 1 : 0;
    Put(r, ControlId::OverDrive, g.Chance(60) ? 1 : Useful(g, ControlId::OverDrive));
    Put(r, ControlId::Attenuate, g.Chance(70) ? 1 : Useful(g, ControlId::Attenuate));
    r.AutoSync = g.Chance(50) ? 1 : 0;
    // Both factors start above zero: 0.1 to 5.0 here and 0.5 to 3.0 for DivFact.
    r.IntMul = Tenths(g.Between(1, 50));
    r.DivFact = Tenths(g.Between(5, 30));

    // The tables are built last, from the finished record, and must match the kinds chosen above.
    BuildWaveTable(r, 1, r.Osc1Kind, s.WaveTable1);
    BuildWaveTable(r, 2, r.Osc2Kind, s.WaveTable2);
    return s;
}

// The sliders mutate moves: every slider of the table.
std::vector<const ControlEntry*> Sliders()
{
    std::vector<const ControlEntry*> v;
    for (const ControlEntry& c : ControlTable())
        if (c.Type == FieldType::Real || c.Type == FieldType::Milliseconds)
            v.push_back(&c);
    return v;
}

} // namespace

double LevelChange(const Loudness& before, const Loudness& after)
{
    // A sound that was clipped has no clean peak to keep.
    if (before.ClippedShare > 0)
        return 0;
    // Infinity fails Mutate's 1 dB test and is not below its starting `closest`, so such a try
    // never replaces the one kept.
    if (after.ClippedShare > 0 || before.Peak <= 0 || after.Peak <= 0)
        return HUGE_VAL;
    // Rises and falls count alike: a peak going from 1000 to 2000, or back, is about 6 dB.
    return std::abs(20 * std::log10(static_cast<double>(after.Peak) / before.Peak));
}

bool Loudness::Useful() const { return Peak >= AudiblePeak && ClippedShare <= 0.2; }

Loudness MeasureLoudness(const InstrumentState& s)
{
    Loudness l;
    try {
        // The level counted as clipped follows Attenuate: at 0.5 it is half of ClampHigh. At least
        // 1, because a level of 0 would count silence as clipped.
        const int clip = Round(ClampHigh * ToExtended(s.Instrument.Attenuate));
        Meter m(std::max(1, std::abs(clip)));
        RenderSample(s.Instrument, s.WaveTable1, s.WaveTable2, false, m);
        l.Peak = m.peak;
        // A rendering without samples counts as fully clipped, which also avoids dividing by zero.
        l.ClippedShare = m.count ? static_cast<double>(m.clipped) / static_cast<double>(m.count) : 1.0;
    } catch (const RuntimeError&) {
        return {};
    }
    return l;
}

InstrumentState RandomInstrument(std::uint64_t seed)
{
    // One generator serves all attempts; made inside the loop, it would draw the same instrument
    // each time.
    SplitMix64 g{seed};
    for (int attempt = 0; attempt < 200; ++attempt) {
        InstrumentState s = Draw(g, seed);
        if (MeasureLoudness(s).Useful())
            return s;
    }
    // Not reached for any seed tried; a plain pair of sines is always heard.
    InstrumentState s;
    s.Instrument = FreshInstrument();
    BuildWaveTable(s.Instrument, 1, s.Instrument.Osc1Kind, s.WaveTable1);
    BuildWaveTable(s.Instrument, 2, s.Instrument.Osc2Kind, s.WaveTable2);
    return s;
}

InstrumentState Mutate(const InstrumentState& s, std::uint64_t seed)
{
    SplitMix64 g{seed};
    const std::vector<const ControlEntry*> sliders = Sliders();
    const Loudness before = MeasureLoudness(s);
    const bool wasUseful = before.Useful();
    // The answer when no try passes: the first try, replaced by whichever later one moves the peak
    // least.
    InstrumentState first;
    double closest = HUGE_VAL;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Starting again from `s` keeps the changes of failed tries from piling up. Within one try
        // the same slider can come up twice, and its moves then add up.
        InstrumentState m = s;
        const int changes = g.Between(2, 4);
        for (int i = 0; i < changes; ++i) {
            const ControlEntry& c = *sliders[g.Below(static_cast<std::uint32_t>(sliders.size()))];
            // Size and direction are drawn before the position is read, so a slider that is
            // skipped uses as many draws as one that moves.
            const int percent = g.Between(5, 15);
            const bool up = g.Chance(50);
            long long p = 0;
            try {
                p = SliderPosition(c, m.Instrument);
            } catch (const RuntimeError&) {
                continue; // a loaded value no slider can show stays as it is
            }
            // A loaded value may lie beyond the slider's ends; it is brought inside before the
            // step is worked out from it.
            p = std::clamp<long long>(p, c.Minimum, c.Maximum);
            long long step = 0;
            // A logarithmic slider moves by a share of its position, 440 at 10 % by 44; the others
            // by a share of their useful range, 0 to 200 at 10 % by 20.
            if (c.Scale == Scaling::Logarithmic)
                step = p * percent / 100;
            else
                step = static_cast<long long>(c.UsefulMaximum - c.UsefulMinimum) * percent / 100;
            // Whole-number division can give 0, as position 5 at 10 % does, and the slider would
            // not move.
            step = std::max(step, 1LL);
            p = std::clamp<long long>(up ? p + step : p - step, c.Minimum, c.Maximum);
            WriteSlider(c, static_cast<int>(p), m.Instrument);
        }
        if (attempt == 0)
            first = m;
        const Loudness after = MeasureLoudness(m);
        // Skipped before the distance is compared, so a try that is no longer useful cannot become
        // the closest one.
        if (wasUseful && !after.Useful())
            continue;
        const double off = LevelChange(before, after);
        if (off <= 1.0)
            return m;
        if (off < closest) {
            closest = off;
            first = m;
        }
    }
    return first;
}

} // namespace tph
