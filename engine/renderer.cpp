#include "renderer.h"

#include "envelope.h"
#include "filters.h"
#include "out_file.h"

#include <algorithm>
#include <array>

namespace tph {

namespace {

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
    std::uint32_t SampleIndex; // likewise: the last one may be 2^31 - 1
    std::uint16_t LastSample; // the previous value, for delta coding
};

inline long double Clamp(long double v)
{
    if (v > 32766.0L)
        return 32766.0L;
    if (v < -32766.0L)
        return -32766.0L;
    return v;
}

// A negative product (a negative frequency from a file) would give a
// negative remainder; it is taken into the table instead of reading before it.
inline std::int32_t TableIndex(std::int32_t r)
{
    std::int32_t i = r % WaveTableLength;
    return i < 0 ? i + WaveTableLength : i;
}

// One block of samples. With Precise the first fault raises at once, so the
// error is that of the operation where it arose; otherwise faults only
// collect and the caller replays the block precisely when any arose.
template <bool Precise>
unsigned RenderBlock(const Params& p, State& s, int count, std::uint16_t* out)
{
    unsigned faults = 0;
    auto check = [&faults] {
        if constexpr (Precise)
            CheckFaults(faults);
    };
    for (int k = 0; k < count; ++k) {
        const auto phase = static_cast<long double>(static_cast<std::int32_t>(s.PhaseCounter));

        long double a = p.Table1[TableIndex(Round(s.Osc1Freq * phase, faults))];
        check();
        a = Clamp(RoundReal48(a * p.Osc1Ampl, faults));
        check();
        if (p.Osc1EnvOn) {
            long double g = EnvelopeGainAt(static_cast<std::int32_t>(s.SampleIndex), p.Env1, faults);
            check();
            a = RoundReal48(a * g, faults);
            check();
        }

        long double b = p.Table2[TableIndex(Round(p.Osc2Freq * phase * 0.1L, faults))];
        check();
        b = Clamp(RoundReal48(b * p.Osc2Ampl, faults));
        check();
        if (p.Osc2EnvOn) {
            long double g = EnvelopeGainAt(static_cast<std::int32_t>(s.SampleIndex), p.Env2, faults);
            check();
            b = RoundReal48(b * g, faults);
            check();
        }

        long double t1 = Divide(b, p.DivFact, faults);
        check();
        long double t2 = (a * s.SyncGain) / 32760.0L;
        long double t3 = p.IntMul * t2;
        long double t4 = (b / 32760.0L) * t3 * t1;
        long double mix = RoundReal48(p.OverDrive * (b - t4), faults);
        check();

        if (static_cast<std::int32_t>(s.PhaseCounter) == p.SyncPeriod) {
            s.PhaseCounter = 0;
            s.SyncGain = 1.0L;
        }
        if (p.SmoothOn) {
            mix = SmoothFilter(mix, s.PrevValue, p.SmoothPower, faults);
            check();
        }
        if (p.PinchOn) {
            mix = PinchFilter(mix, p.Pinch, faults);
            check();
        }
        if (p.AutoSync) {
            s.SyncGain = RoundReal48(s.SyncGain - p.SyncStep, faults);
            check();
        }
        if (p.SlideOn) {
            if (p.SlideUpDown)
                s.Osc1Freq = RoundReal48(s.Osc1Freq + p.SlideRatio, faults);
            else if (s.Osc1Freq - p.SlideRatio < p.SlideRatio)
                s.Osc1Freq = p.HalfSlide;
            else
                s.Osc1Freq = RoundReal48(s.Osc1Freq - p.SlideRatio, faults);
            check();
        }
        mix = Clamp(mix);
        auto value = static_cast<std::uint16_t>(static_cast<std::uint32_t>(Round(mix * p.Attenuate, faults)));
        check();
        ++s.PhaseCounter;
        if (p.DeltaCoded) {
            out[k] = static_cast<std::uint16_t>(value - s.LastSample);
            s.LastSample = value;
        } else {
            out[k] = value;
        }
        s.PrevValue = mix;
        ++s.SampleIndex;
    }
    return faults;
}

class OutFileSink final : public SampleSink {
public:
    explicit OutFileSink(OutFile& f) : f_(f) {}
    void Write(const void* data, std::size_t size) override { f_.Write(data, size); }

private:
    OutFile& f_;
};

} // namespace

std::int32_t RenderedSampleCount(const TInstrumentRec& Instrument)
{
    std::int32_t n = Round(ToExtended(Instrument.SampleLength) * 44100.0L);
    if (n < 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2, bool DeltaCoded, SampleSink& SampleFile)
{
    const TInstrumentRec& r = Instrument;
    const std::int32_t n = Round(ToExtended(r.SampleLength) * 44100.0L);
    Params p;
    p.Osc2Freq = ToExtended(r.Osc2Freq);
    p.SyncPeriod = Round(Divide(44100.0L, p.Osc2Freq));
    p.SyncStep = RoundReal48(Divide(1.0L, Divide(44100.0L, p.Osc2Freq)));
    if (n < 0)
        return;

    p.Table1 = WaveTable1.data();
    p.Table2 = WaveTable2.data();
    p.Osc1Ampl = ToExtended(r.Osc1Ampl);
    p.Osc2Ampl = ToExtended(r.Osc2Ampl);
    p.OverDrive = ToExtended(r.OverDrive);
    p.IntMul = ToExtended(r.IntMul);
    p.DivFact = ToExtended(r.DivFact);
    p.Attenuate = ToExtended(r.Attenuate);
    p.SmoothPower = ToExtended(r.SmoothPower);
    p.SlideRatio = ToExtended(r.SlideRatio);
    p.HalfSlide = RoundReal48(p.SlideRatio * 0.5L); // halving cannot fault
    p.Env1 = SetUpEnvelope(r.Osc1Attack, r.Osc1Decay);
    p.Env2 = SetUpEnvelope(r.Osc2Attack, r.Osc2Decay);
    p.Pinch = SetUpPinch(ToExtended(r.PinchPower), ToExtended(r.PinchThreshold));
    p.Osc1EnvOn = r.Osc1EnvOn != 0;
    p.Osc2EnvOn = r.Osc2EnvOn != 0;
    p.AutoSync = r.AutoSync != 0;
    p.SmoothOn = r.SmoothOn != 0;
    p.PinchOn = r.PinchOn != 0;
    p.SlideOn = r.SlideOn != 0;
    p.SlideUpDown = r.SlideUpDown != 0;
    p.DeltaCoded = DeltaCoded;

    State s{ToExtended(r.Osc1Freq), 1.0L, 0.0L, 0, 0, 0};
    std::array<std::uint16_t, SampleBufferLength> buffer;
    // N + 1 values; N may be 2^31 - 1, so count in 64 bits.
    std::int64_t left = std::int64_t{n} + 1;
    while (left > 0) {
        const int count = static_cast<int>(std::min<std::int64_t>(left, SampleBufferLength));
        const State start = s;
        if (unsigned faults = RenderBlock<false>(p, s, count, buffer.data())) {
            s = start;
            RenderBlock<true>(p, s, count, buffer.data());
            CheckFaults(faults); // not reached: the replay raises first
        }
        SampleFile.Write(buffer.data(), sizeof(std::uint16_t) * static_cast<std::size_t>(count));
        left -= count;
    }
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2, bool DeltaCoded, OutFile& SampleFile)
{
    OutFileSink sink(SampleFile);
    RenderSample(Instrument, WaveTable1, WaveTable2, DeltaCoded, sink);
}

} // namespace tph
