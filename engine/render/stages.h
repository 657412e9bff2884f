// The stages of one sample, in the order the rendering takes them, and the
// one kernel that mixes the two oscillators for every way of rendering.
#pragma once

#include "core/delta_code.h"
#include "core/wavetable.h"
#include "dsp/envelope.h"
#include "dsp/filters.h"
#include "dsp/real48_fast.h"
#include "render/render_basics.h"

#include <cstdint>
#include <cstring>

namespace tph::render {

// Everything a rendering reads that stays fixed while it runs.
struct Params {
    const std::int32_t* Table1;
    const std::int32_t* Table2;
    long double Osc2Freq, Osc1Ampl, Osc2Ampl;
    long double OverDrive, IntMul, DivFact, Attenuate;
    long double SmoothPower, SlideRatio, HalfSlide;
    long double SyncStep;
    std::int32_t SyncPeriod;
    EnvelopeSetup Env1, Env2;
    PinchSetup Pinch;
    bool Osc1EnvOn, Osc2EnvOn, AutoSync, SmoothOn, PinchOn, SlideOn, SlideUpDown, DeltaCoded;
};

// What changes from sample to sample; a block can be replayed from a copy.
struct State {
    long double Osc1Freq;
    long double SyncGain;
    long double PrevValue;
    std::uint32_t PhaseCounter; // wraps like a 32-bit counter, never overflows
    std::uint32_t SampleIndex;  // likewise: the last one may be 2^31 - 1
    std::uint16_t LastSample;   // the previous value, for delta coding
};

// Fault checks of the stages: the fast paths collect the bits and look
// once per block, the step-by-step replay raises at the operation.
struct Collect {
    void operator()() const {}
};
struct RaiseAtOnce {
    const unsigned& faults;
    void operator()() const { CheckFaults(faults); }
};

// Bit for bit: a guess is right only when it is the very value.
inline bool Same(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

inline long double Clamp(long double v)
{
    if (v > ClampHigh)
        return ClampHigh;
    if (v < ClampLow)
        return ClampLow;
    return v;
}

// A negative product (a negative frequency from a file) would give a
// negative remainder; it is taken into the table instead of reading before it.
inline std::int32_t TableIndex(std::int32_t r)
{
    std::int32_t i = r % WaveTableLength;
    return i < 0 ? i + WaveTableLength : i;
}

inline std::int32_t Osc1Index(long double freq, long double phase, unsigned& faults)
{
    return TableIndex(FastRound(freq * phase, faults));
}

inline std::int32_t Osc2Index(const Params& p, long double phase, unsigned& faults)
{
    return TableIndex(FastRound(p.Osc2Freq * phase * 0.1L, faults));
}

inline long double Scaled(std::int32_t entry, long double ampl, unsigned& faults)
{
    return Clamp(FastRoundReal48(entry * ampl, faults));
}

// The gain is worked out by the caller; its faults count before the product's.
template <class Check>
inline long double Enveloped(long double v, long double gain, unsigned& faults, Check check)
{
    check();
    v = FastRoundReal48(v * gain, faults);
    check();
    return v;
}

inline long double Mix(const Params& p, long double a, long double b, long double syncGain, unsigned& faults)
{
    long double t1 = Divide(b, p.DivFact, faults);
    long double t2 = (a * syncGain) / PeakAmplitude;
    long double t3 = p.IntMul * t2;
    long double t4 = (b / PeakAmplitude) * t3 * t1;
    return FastRoundReal48(p.OverDrive * (b - t4), faults);
}

// Where the kernel gets each oscillator's scaled entries, oscillator 2's
// index, the envelopes' gains and the synchroniser ramp: worked out here
// from the record, or looked up in tables made from the same stages.
struct FromRecord {
    const Params& p;
    long double Entry1(std::int32_t i, unsigned& f) const { return Scaled(p.Table1[i], p.Osc1Ampl, f); }
    long double Entry2(std::int32_t i, unsigned& f) const { return Scaled(p.Table2[i], p.Osc2Ampl, f); }
    std::int32_t Index2(std::uint32_t, long double phase, unsigned& f) const { return Osc2Index(p, phase, f); }
    long double Gain1(std::uint32_t index, unsigned& f) const
    {
        return EnvelopeGainAt(static_cast<std::int32_t>(index), p.Env1, f);
    }
    long double Gain2(std::uint32_t index, unsigned& f) const
    {
        return EnvelopeGainAt(static_cast<std::int32_t>(index), p.Env2, f);
    }
    long double SyncGain(std::uint32_t, const long double& running) const { return running; }
};

// The mix kernel: both oscillators at counter `pc` and sample `index`,
// their envelopes, and the mix with the synchroniser ramp, `running` being
// the ramp as the rendering has carried it so far.
// Every path (the step-by-step replay, the per-phase run, the tables of a
// repeating stretch) mixes through here, so they cannot drift apart.
template <class Source, class Check>
inline long double MixedValue(const Params& p, const Source& src, long double freq, std::uint32_t pc,
                              std::uint32_t index, const long double& running, unsigned& faults, Check check)
{
    const auto phase = static_cast<long double>(static_cast<std::int32_t>(pc));
    const std::int32_t i1 = Osc1Index(freq, phase, faults);
    check();
    long double a = src.Entry1(i1, faults);
    check();
    if (p.Osc1EnvOn)
        a = Enveloped(a, src.Gain1(index, faults), faults, check);
    const std::int32_t i2 = src.Index2(pc, phase, faults);
    check();
    long double b = src.Entry2(i2, faults);
    check();
    if (p.Osc2EnvOn)
        b = Enveloped(b, src.Gain2(index, faults), faults, check);
    // The division is the mix's first fault and outranks a later overflow
    // of its store, so one check after the mix raises what a check after
    // each operation would.
    // Fetched last: one value fewer held across the oscillators' stages.
    const long double mix = Mix(p, a, b, src.SyncGain(pc, running), faults);
    check();
    return mix;
}

inline long double Ramp(const Params& p, long double gain, unsigned& faults)
{
    return FastRoundReal48(gain - p.SyncStep, faults);
}

inline long double Slide(const Params& p, long double freq, unsigned& faults)
{
    if (p.SlideUpDown)
        return FastRoundReal48(freq + p.SlideRatio, faults);
    if (freq - p.SlideRatio < p.SlideRatio)
        return p.HalfSlide;
    return FastRoundReal48(freq - p.SlideRatio, faults);
}

// The period check, the synchroniser ramp (unless a table gives it) and the
// slide: what one sample hands on to the next apart from the filters' value.
template <class Check>
inline void Step(const Params& p, State& s, bool ramp, unsigned& faults, Check check)
{
    if (static_cast<std::int32_t>(s.PhaseCounter) == p.SyncPeriod) {
        s.PhaseCounter = 0;
        s.SyncGain = 1.0L;
    }
    if (ramp) {
        s.SyncGain = Ramp(p, s.SyncGain, faults);
        check();
    }
    if (p.SlideOn) {
        s.Osc1Freq = Slide(p, s.Osc1Freq, faults);
        check();
    }
    ++s.PhaseCounter;
    ++s.SampleIndex;
}

// The filters and the clamp: the one stage that feeds back, through the
// previous value.
template <class Check>
inline long double Filter(const Params& p, long double mix, long double prev, unsigned& faults, Check check)
{
    if (p.SmoothOn) {
        mix = SmoothFilter(mix, prev, p.SmoothPower, faults);
        check();
    }
    if (p.PinchOn) {
        mix = PinchFilter(mix, p.Pinch, faults);
        check();
    }
    return Clamp(mix);
}

inline std::uint16_t Output(const Params& p, long double clamped, unsigned& faults)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(FastRound(clamped * p.Attenuate, faults)));
}

inline std::uint16_t Code(const Params& p, std::uint16_t value, std::uint16_t& last)
{
    if (p.DeltaCoded)
        return NextDelta(value, last);
    last = value;
    return value;
}

// Codes `count` values into `out`, `last` being the value before them. The
// running value is a local, so that writing it cannot stand in the way of
// the loop's vectorisation.
inline void Code(const Params& p, const std::uint16_t* values, int count, std::uint16_t& last, std::uint16_t* out)
{
    std::uint16_t running = last;
    for (int k = 0; k < count; ++k)
        out[k] = Code(p, values[k], running);
    last = running;
}

// One block of samples, operation by operation in the rendering's own
// order, raising the first fault where it arises. The fast paths only
// collect faults; a block in which any arose is replayed here, so the error
// raised, and what has been written when it is raised, are those of this
// order.
void PreciseBlock(const Params& p, State& s, int count, std::uint16_t* out);

} // namespace tph::render
