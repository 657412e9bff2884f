#include "renderer.h"

#include "envelope.h"
#include "filters.h"
#include "out_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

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
    std::uint32_t SampleIndex;  // likewise: the last one may be 2^31 - 1
    std::uint16_t LastSample;   // the previous value, for delta coding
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

inline long double Mix(const Params& p, long double a, long double b, long double syncGain, unsigned& faults)
{
    long double t1 = Divide(b, p.DivFact, faults);
    long double t2 = (a * syncGain) / 32760.0L;
    long double t3 = p.IntMul * t2;
    long double t4 = (b / 32760.0L) * t3 * t1;
    return FastRoundReal48(p.OverDrive * (b - t4), faults);
}

inline long double Slide(const Params& p, long double freq, unsigned& faults)
{
    if (p.SlideUpDown)
        return FastRoundReal48(freq + p.SlideRatio, faults);
    if (freq - p.SlideRatio < p.SlideRatio)
        return p.HalfSlide;
    return FastRoundReal48(freq - p.SlideRatio, faults);
}

// What follows the mix of one value, apart from the synchroniser ramp and
// the slide: the filters, the clamp, the attenuator and the coding. Gives
// the value before the coding.
inline std::uint16_t Finish(const Params& p, long double& prev, std::uint16_t& last, long double mix, std::uint16_t& out,
                   unsigned& faults)
{
    if (p.SmoothOn)
        mix = SmoothFilter(mix, prev, p.SmoothPower, faults);
    if (p.PinchOn)
        mix = PinchFilter(mix, p.Pinch, faults);
    mix = Clamp(mix);
    auto value = static_cast<std::uint16_t>(static_cast<std::uint32_t>(FastRound(mix * p.Attenuate, faults)));
    if (p.DeltaCoded) {
        out = static_cast<std::uint16_t>(value - last);
        last = value;
    } else {
        out = value;
    }
    prev = mix;
    return value;
}

// One block of samples, operation by operation in the rendering's own
// order, raising the first fault where it arises. The fast paths below only
// collect faults; a block in which any arose is replayed here, so the error
// raised, and what has been written when it is raised, are those of this
// order.
void PreciseBlock(const Params& p, State& s, int count, std::uint16_t* out)
{
    unsigned faults = 0;
    auto check = [&faults] { CheckFaults(faults); };
    for (int k = 0; k < count; ++k) {
        const auto phase = static_cast<long double>(static_cast<std::int32_t>(s.PhaseCounter));

        long double a = p.Table1[TableIndex(FastRound(s.Osc1Freq * phase, faults))];
        check();
        a = Clamp(FastRoundReal48(a * p.Osc1Ampl, faults));
        check();
        if (p.Osc1EnvOn) {
            long double g = EnvelopeGainAt(static_cast<std::int32_t>(s.SampleIndex), p.Env1, faults);
            check();
            a = FastRoundReal48(a * g, faults);
            check();
        }

        long double b = p.Table2[TableIndex(FastRound(p.Osc2Freq * phase * 0.1L, faults))];
        check();
        b = Clamp(FastRoundReal48(b * p.Osc2Ampl, faults));
        check();
        if (p.Osc2EnvOn) {
            long double g = EnvelopeGainAt(static_cast<std::int32_t>(s.SampleIndex), p.Env2, faults);
            check();
            b = FastRoundReal48(b * g, faults);
            check();
        }

        // The division is the mix's first fault and outranks a later
        // overflow of its store, so one check after the mix raises what a
        // check after each operation would.
        long double mix = Mix(p, a, b, s.SyncGain, faults);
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
            s.SyncGain = FastRoundReal48(s.SyncGain - p.SyncStep, faults);
            check();
        }
        if (p.SlideOn) {
            s.Osc1Freq = Slide(p, s.Osc1Freq, faults);
            check();
        }
        mix = Clamp(mix);
        auto value = static_cast<std::uint16_t>(static_cast<std::uint32_t>(FastRound(mix * p.Attenuate, faults)));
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
}

// What does not change from sample to sample, worked out once: each
// oscillator's scaled and clamped table entries and, when oscillator 2's
// period is a usable table length, everything that depends only on the
// phase counter. A fault bit beside each entry says that working it out
// faulted; it counts only when a sample uses the entry.
class Tables {
public:
    static constexpr std::int32_t MaxPeriod = 1 << 16;

    explicit Tables(const Params& p) : p_(p)
    {
        Scale(p.Table1, p.Osc1Ampl, osc1_, osc1Fault_);
        Scale(p.Table2, p.Osc2Ampl, osc2_, osc2Fault_);
        if (p.SyncPeriod < 1 || p.SyncPeriod > MaxPeriod)
            return;
        // The synchroniser ramp at the start of a sample is a function of the
        // counter too, since the period check resets both together.
        const auto size = static_cast<std::size_t>(p.SyncPeriod) + 1;
        index2_.resize(size);
        gain_.resize(size);
        unsigned faults = 0;
        long double g = 1.0L;
        for (std::size_t pc = 0; pc < size; ++pc) {
            index2_[pc] = TableIndex(FastRound(p.Osc2Freq * static_cast<long double>(pc) * 0.1L, faults));
            gain_[pc] = p.AutoSync ? g : 1.0L;
            g = FastRoundReal48(g - p.SyncStep, faults);
        }
        perPhase_ = faults == 0;
    }

    // A block in which every value before the filters repeats with the
    // counter: the frequency no longer slides and the envelopes have
    // settled. Faults collect; the caller replays a faulty block.
    bool CanRepeat(const State& s)
    {
        if (!perPhase_)
            return false;
        if (p_.SlideOn) {
            unsigned f = 0;
            if (Slide(p_, s.Osc1Freq, f) != s.Osc1Freq || f)
                return false;
        }
        std::optional<long double> g1 = p_.Osc1EnvOn ? SettledGain(p_.Env1, s.SampleIndex) : 1.0L;
        std::optional<long double> g2 = p_.Osc2EnvOn ? SettledGain(p_.Env2, s.SampleIndex) : 1.0L;
        if (!g1 || !g2)
            return false;
        if (!mix_.empty() && mixFreq_ == s.Osc1Freq && mixGain1_ == *g1 && mixGain2_ == *g2)
            return true;
        BuildMix(s.Osc1Freq, *g1, *g2);
        return true;
    }

    unsigned GeneralBlock(State& s, int count, std::uint16_t* out);
    unsigned RepeatingBlock(State& s, int count, std::uint16_t* out);

    // Once the values repeat for good: where, and how often.
    SettledLoop Settled() const
    {
        if (!cycle_.repeating)
            return {};
        return {cycle_.markIndex, p_.SyncPeriod};
    }

private:
    static void Scale(const std::int32_t* table, long double ampl, std::vector<long double>& v,
                      std::vector<std::uint8_t>& fault)
    {
        v.resize(WaveTableLength);
        fault.resize(WaveTableLength);
        for (int i = 0; i < WaveTableLength; ++i) {
            unsigned f = 0;
            v[i] = Clamp(FastRoundReal48(table[i] * ampl, f));
            fault[i] = f != 0;
        }
    }

    // The gain from sample `index` on, if it stays the same from there.
    static std::optional<long double> SettledGain(const EnvelopeSetup& e, std::uint32_t index)
    {
        const auto si = static_cast<std::int32_t>(index);
        if (e.faults || si <= e.AttackLen)
            return std::nullopt;
        if (e.DecayRate == 0.0L)
            return 1.0L; // 1 - 0
        if (e.DecayRate > 0.0L && si * e.DecayRate > 1.0L)
            return 0.0L; // past the end of the decay, for good
        return std::nullopt;
    }

    void BuildMix(long double freq, long double g1, long double g2)
    {
        const auto size = static_cast<std::size_t>(p_.SyncPeriod) + 1;
        mix_.resize(size);
        mixFault_.resize(size);
        for (std::size_t pc = 0; pc < size; ++pc) {
            unsigned f = 0;
            const std::int32_t i1 = TableIndex(FastRound(freq * static_cast<long double>(pc), f));
            long double a = osc1_[i1], b = osc2_[index2_[pc]];
            f |= osc1Fault_[i1] | osc2Fault_[index2_[pc]];
            if (p_.Osc1EnvOn)
                a = FastRoundReal48(a * g1, f);
            if (p_.Osc2EnvOn)
                b = FastRoundReal48(b * g2, f);
            mix_[pc] = Mix(p_, a, b, gain_[pc], f);
            mixFault_[pc] = f != 0;
        }
        mixFreq_ = freq;
        mixGain1_ = g1;
        mixGain2_ = g2;
        cycle_ = {};
    }

    // In a repeating block, what follows the mix depends on nothing but the
    // counter and the previous value. So once the previous value at the
    // start of a period (the counter at 1) is the one of the period before,
    // every later period gives that period's values again, exactly; with
    // smoothing that happens a few periods after the values have settled.
    struct Cycle {
        bool marked = false; // a period start has been seen
        long double markPrev = 0;
        std::int64_t markIndex = 0; // the sample at that start
        std::vector<std::uint16_t> values; // the values since that start
        bool repeating = false;
        std::size_t pos = 0;
    };
    Cycle cycle_;

    const Params& p_;
    std::vector<long double> osc1_, osc2_;
    std::vector<std::uint8_t> osc1Fault_, osc2Fault_;
    bool perPhase_ = false;
    std::vector<std::int32_t> index2_;
    std::vector<long double> gain_;
    std::vector<long double> mix_;
    std::vector<std::uint8_t> mixFault_;
    long double mixFreq_ = 0, mixGain1_ = 0, mixGain2_ = 0;
};

unsigned Tables::GeneralBlock(State& s, int count, std::uint16_t* out)
{
    cycle_.marked = false;
    const Params& p = p_;
    unsigned faults = 0;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t pc = s.PhaseCounter;
        const auto phase = static_cast<long double>(static_cast<std::int32_t>(pc));
        const std::int32_t i1 = TableIndex(FastRound(s.Osc1Freq * phase, faults));
        long double a = osc1_[i1];
        faults |= osc1Fault_[i1];
        if (p.Osc1EnvOn)
            a = FastRoundReal48(a * EnvelopeGainAt(static_cast<std::int32_t>(s.SampleIndex), p.Env1, faults), faults);
        const std::int32_t i2 =
            perPhase_ ? index2_[pc] : TableIndex(FastRound(p.Osc2Freq * phase * 0.1L, faults));
        long double b = osc2_[i2];
        faults |= osc2Fault_[i2];
        if (p.Osc2EnvOn)
            b = FastRoundReal48(b * EnvelopeGainAt(static_cast<std::int32_t>(s.SampleIndex), p.Env2, faults), faults);
        const long double mix = Mix(p, a, b, perPhase_ ? gain_[pc] : s.SyncGain, faults);
        std::uint32_t next = pc;
        if (static_cast<std::int32_t>(pc) == p.SyncPeriod) {
            next = 0;
            s.SyncGain = 1.0L;
        }
        if (p.AutoSync && !perPhase_)
            s.SyncGain = FastRoundReal48(s.SyncGain - p.SyncStep, faults);
        if (p.SlideOn)
            s.Osc1Freq = Slide(p, s.Osc1Freq, faults);
        Finish(p, s.PrevValue, s.LastSample, mix, out[k], faults);
        s.PhaseCounter = next + 1;
        ++s.SampleIndex;
    }
    if (perPhase_)
        s.SyncGain = gain_[s.PhaseCounter];
    return faults;
}

unsigned Tables::RepeatingBlock(State& s, int count, std::uint16_t* out)
{
    const Params& p = p_;
    const auto period = static_cast<std::uint32_t>(p.SyncPeriod);
    const long double* mix = mix_.data();
    const std::uint8_t* mixFault = mixFault_.data();
    unsigned faults = 0;
    std::uint32_t pc = s.PhaseCounter;
    long double prev = s.PrevValue;
    std::uint16_t last = s.LastSample;
    int k = 0;
    for (; k < count && !cycle_.repeating; ++k) {
        if (pc == 1) {
            if (cycle_.marked && faults == 0 && prev == cycle_.markPrev) {
                cycle_.repeating = true;
                break;
            }
            cycle_.marked = true;
            cycle_.markPrev = prev;
            cycle_.markIndex = std::int64_t{s.SampleIndex} + k;
            cycle_.values.clear();
            cycle_.values.reserve(period);
        }
        faults |= mixFault[pc];
        const long double m = mix[pc];
        if (pc == period)
            pc = 0;
        const std::uint16_t value = Finish(p, prev, last, m, out[k], faults);
        if (cycle_.marked)
            cycle_.values.push_back(value);
        ++pc;
    }
    if (cycle_.repeating) {
        // No fault can arise any more, so no block is replayed, and the
        // counter and previous value need not follow.
        const std::uint16_t* v = cycle_.values.data();
        std::size_t pos = cycle_.pos;
        for (; k < count; ++k) {
            const std::uint16_t value = v[pos];
            if (++pos == period)
                pos = 0;
            out[k] = p.DeltaCoded ? static_cast<std::uint16_t>(value - last) : value;
            last = value;
        }
        cycle_.pos = pos;
    }
    s.PhaseCounter = pc;
    s.PrevValue = prev;
    s.LastSample = last;
    s.SampleIndex += static_cast<std::uint32_t>(count);
    s.SyncGain = gain_[pc];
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
                  const WaveTable& WaveTable2, bool DeltaCoded, SampleSink& SampleFile, SettledLoop* Settled)
{
    if (Settled)
        *Settled = {};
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

    Tables tables(p);
    State s{ToExtended(r.Osc1Freq), 1.0L, 0.0L, 0, 0, 0};
    std::array<std::uint16_t, SampleBufferLength> buffer;
    // N + 1 values; N may be 2^31 - 1, so count in 64 bits.
    std::int64_t left = std::int64_t{n} + 1;
    while (left > 0) {
        const int count = static_cast<int>(std::min<std::int64_t>(left, SampleBufferLength));
        const State start = s;
        const unsigned faults = tables.CanRepeat(s) ? tables.RepeatingBlock(s, count, buffer.data())
                                                    : tables.GeneralBlock(s, count, buffer.data());
        if (faults) {
            s = start;
            PreciseBlock(p, s, count, buffer.data());
            CheckFaults(faults); // not reached: the replay raises first
        }
        SampleFile.Write(buffer.data(), sizeof(std::uint16_t) * static_cast<std::size_t>(count));
        left -= count;
    }
    if (Settled)
        *Settled = tables.Settled();
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2, bool DeltaCoded, OutFile& SampleFile)
{
    OutFileSink sink(SampleFile);
    RenderSample(Instrument, WaveTable1, WaveTable2, DeltaCoded, sink);
}

} // namespace tph
