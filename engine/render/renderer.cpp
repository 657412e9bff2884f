#include "render/renderer.h"

#include "core/delta_code.h"
#include "dsp/envelope.h"
#include "dsp/filters.h"
#include "files/out_file.h"
#include "render/task_pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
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

// Fault checks of the stages: the fast paths collect the bits and look
// once per block, the step-by-step replay raises at the operation.
struct Collect {
    void operator()() const {}
};
struct RaiseAtOnce {
    const unsigned& faults;
    void operator()() const { CheckFaults(faults); }
};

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

// --- the stages of one sample, in the order the rendering takes them ---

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

template <class Check>
inline long double Enveloped(long double v, bool on, const EnvelopeSetup& e, std::uint32_t index, unsigned& faults,
                             Check check)
{
    if (!on)
        return v;
    const long double g = EnvelopeGainAt(static_cast<std::int32_t>(index), e, faults);
    check();
    v = FastRoundReal48(v * g, faults);
    check();
    return v;
}

inline long double Mix(const Params& p, long double a, long double b, long double syncGain, unsigned& faults)
{
    long double t1 = Divide(b, p.DivFact, faults);
    long double t2 = (a * syncGain) / 32760.0L;
    long double t3 = p.IntMul * t2;
    long double t4 = (b / 32760.0L) * t3 * t1;
    return FastRoundReal48(p.OverDrive * (b - t4), faults);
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

// One block of samples, operation by operation in the rendering's own
// order, raising the first fault where it arises. The fast paths below only
// collect faults; a block in which any arose is replayed here, so the error
// raised, and what has been written when it is raised, are those of this
// order.
void PreciseBlock(const Params& p, State& s, int count, std::uint16_t* out)
{
    unsigned faults = 0;
    const RaiseAtOnce check{faults};
    for (int k = 0; k < count; ++k) {
        const auto phase = static_cast<long double>(static_cast<std::int32_t>(s.PhaseCounter));
        const std::int32_t i1 = Osc1Index(s.Osc1Freq, phase, faults);
        check();
        long double a = Scaled(p.Table1[i1], p.Osc1Ampl, faults);
        check();
        a = Enveloped(a, p.Osc1EnvOn, p.Env1, s.SampleIndex, faults, check);
        const std::int32_t i2 = Osc2Index(p, phase, faults);
        check();
        long double b = Scaled(p.Table2[i2], p.Osc2Ampl, faults);
        check();
        b = Enveloped(b, p.Osc2EnvOn, p.Env2, s.SampleIndex, faults, check);
        // The division is the mix's first fault and outranks a later
        // overflow of its store, so one check after the mix raises what a
        // check after each operation would.
        long double mix = Mix(p, a, b, s.SyncGain, faults);
        check();
        mix = Filter(p, mix, s.PrevValue, faults, check);
        Step(p, s, p.AutoSync, faults, check);
        const std::uint16_t value = Output(p, mix, faults);
        check();
        out[k] = Code(p, value, s.LastSample);
        s.PrevValue = mix;
    }
}

// The mixed values of every counter position, for a block in which
// nothing before the filters changes but the counter. A fault bit beside
// each says that working it out faulted.
struct MixTable {
    long double Freq, Gain1, Gain2;
    std::vector<double> Mix; // 6-byte-real values, exact in a double
    std::vector<std::uint8_t> Fault;
};

// What does not change from sample to sample, worked out once: each
// oscillator's scaled and clamped table entries and, when oscillator 2's
// period is a usable table length, everything that depends only on the
// phase counter. A fault bit beside each entry says that working it out
// faulted; it counts only when a sample uses the entry. Built and extended
// on the rendering's own thread only; workers read it.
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
            index2_[pc] = Osc2Index(p, static_cast<long double>(pc), faults);
            gain_[pc] = p.AutoSync ? g : 1.0L;
            g = Ramp(p, g, faults);
        }
        perPhase_ = faults == 0;
    }

    // For a block in which every value before the filters repeats with the
    // counter (the frequency no longer slides and the envelopes have
    // settled), the table of those values.
    const MixTable* CanRepeat(const State& s)
    {
        if (!perPhase_)
            return nullptr;
        if (p_.SlideOn) {
            unsigned f = 0;
            if (Slide(p_, s.Osc1Freq, f) != s.Osc1Freq || f)
                return nullptr;
        }
        std::optional<long double> g1 = p_.Osc1EnvOn ? SettledGain(p_.Env1, s.SampleIndex) : 1.0L;
        std::optional<long double> g2 = p_.Osc2EnvOn ? SettledGain(p_.Env2, s.SampleIndex) : 1.0L;
        if (!g1 || !g2)
            return nullptr;
        for (const auto& t : mixes_)
            if (t->Freq == s.Osc1Freq && t->Gain1 == *g1 && t->Gain2 == *g2)
                return t.get();
        mixes_.push_back(BuildMix(s.Osc1Freq, *g1, *g2));
        return mixes_.back().get();
    }

    // The values before the filters of `count` samples from `s` on, which
    // they advance; gives the faults that arose.
    unsigned Mixes(State& s, int count, double* mix) const
    {
        const Params& p = p_;
        unsigned faults = 0;
        for (int k = 0; k < count; ++k) {
            const std::uint32_t pc = s.PhaseCounter;
            const auto phase = static_cast<long double>(static_cast<std::int32_t>(pc));
            const std::int32_t i1 = Osc1Index(s.Osc1Freq, phase, faults);
            faults |= osc1Fault_[i1];
            const long double a = Enveloped(osc1_[i1], p.Osc1EnvOn, p.Env1, s.SampleIndex, faults, Collect{});
            const std::int32_t i2 = perPhase_ ? index2_[pc] : Osc2Index(p, phase, faults);
            faults |= osc2Fault_[i2];
            const long double b = Enveloped(osc2_[i2], p.Osc2EnvOn, p.Env2, s.SampleIndex, faults, Collect{});
            mix[k] = static_cast<double>(Mix(p, a, b, perPhase_ ? gain_[pc] : s.SyncGain, faults));
            Step(p, s, p.AutoSync && !perPhase_, faults, Collect{});
        }
        if (perPhase_)
            s.SyncGain = gain_[s.PhaseCounter];
        return faults;
    }

    // The same from a table of a repeating stretch.
    unsigned Mixes(const MixTable& t, State& s, int count, double* mix) const
    {
        const auto period = static_cast<std::uint32_t>(p_.SyncPeriod);
        unsigned faults = 0;
        std::uint32_t pc = s.PhaseCounter;
        for (int k = 0; k < count; ++k) {
            faults |= t.Fault[pc];
            mix[k] = t.Mix[pc];
            if (pc == period)
                pc = 0;
            ++pc;
        }
        s.PhaseCounter = pc;
        s.SampleIndex += static_cast<std::uint32_t>(count);
        s.SyncGain = gain_[pc];
        return faults;
    }

    // The synchroniser ramp at the start of a sample with counter `pc`: the
    // ramp has fallen pc times from 1 since the last reset.
    long double GainAt(std::uint32_t pc) const;

private:
    static void Scale(const std::int32_t* table, long double ampl, std::vector<long double>& v,
                      std::vector<std::uint8_t>& fault)
    {
        v.resize(WaveTableLength);
        fault.resize(WaveTableLength);
        for (int i = 0; i < WaveTableLength; ++i) {
            unsigned f = 0;
            v[i] = Scaled(table[i], ampl, f);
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

    std::unique_ptr<MixTable> BuildMix(long double freq, long double g1, long double g2) const
    {
        auto t = std::make_unique<MixTable>();
        t->Freq = freq;
        t->Gain1 = g1;
        t->Gain2 = g2;
        const auto size = static_cast<std::size_t>(p_.SyncPeriod) + 1;
        t->Mix.resize(size);
        t->Fault.resize(size);
        for (std::size_t pc = 0; pc < size; ++pc) {
            unsigned f = 0;
            const std::int32_t i1 = Osc1Index(freq, static_cast<long double>(pc), f);
            long double a = osc1_[i1], b = osc2_[index2_[pc]];
            f |= osc1Fault_[i1] | osc2Fault_[index2_[pc]];
            if (p_.Osc1EnvOn)
                a = FastRoundReal48(a * g1, f);
            if (p_.Osc2EnvOn)
                b = FastRoundReal48(b * g2, f);
            t->Mix[pc] = static_cast<double>(Mix(p_, a, b, gain_[pc], f));
            t->Fault[pc] = f != 0;
        }
        return t;
    }

    const Params& p_;
    std::vector<long double> osc1_, osc2_;
    std::vector<std::uint8_t> osc1Fault_, osc2Fault_;
    bool perPhase_ = false;
    std::vector<std::int32_t> index2_;
    std::vector<long double> gain_;
    std::vector<std::unique_ptr<MixTable>> mixes_;
};

// x after n steps of `step`, for a step that adds the same amount to every
// value of a binade (a sum rounded to a fixed grid): it skips along each
// binade in one go. It only guesses where a later block starts, and the
// guess is checked, so a step that is not of that kind costs time only.
template <class StepFn>
long double Advance(long double x, std::int64_t n, StepFn step)
{
    while (n > 0) {
        unsigned f = 0;
        const long double y = step(x, f);
        --n;
        if (f || y == x || n == 0)
            return f || n == 0 ? y : x;
        const long double z = step(y, f);
        --n;
        const long double d = z - y;
        x = z;
        if (f || d == 0 || n == 0)
            return z;
        int ey = 0, ez = 0;
        std::frexp(y, &ey);
        std::frexp(z, &ez);
        if (ey != ez || std::signbit(y) != std::signbit(z) || ez < -100)
            continue;
        const long double mag = std::fabs(z);
        const bool growing = (z > 0) == (d > 0);
        const long double room = growing ? std::ldexp(1.0L, ez) - mag : mag - std::ldexp(1.0L, ez - 1);
        long double m = std::min(std::floor(room / std::fabs(d)) - 4, static_cast<long double>(n));
        // A branch inside the binade (the downward slide's floor) ends the
        // run early: the step must still be d where the jump ends.
        while (m >= 1) {
            const long double last = z + (m - 1) * d;
            unsigned g = 0;
            if (step(last, g) == last + d && g == 0)
                break;
            m = std::floor(m / 2);
        }
        if (m >= 1) {
            x = z + m * d;
            n -= static_cast<std::int64_t>(m);
        }
    }
    return x;
}

long double Tables::GainAt(std::uint32_t pc) const
{
    if (!p_.AutoSync)
        return 1.0L;
    if (perPhase_)
        return gain_[pc];
    return Advance(1.0L, pc, [this](long double g, unsigned& f) { return Ramp(p_, g, f); });
}

// The counter at sample k: 0, 1, ..., SyncPeriod, then 1, ..., SyncPeriod
// again and again; a period below 1 is never met.
std::uint32_t PhaseAt(const Params& p, std::int64_t k)
{
    const std::int64_t period = p.SyncPeriod;
    if (period >= 1 && k > period)
        return static_cast<std::uint32_t>((k - period - 1) % period + 1);
    return static_cast<std::uint32_t>(k);
}

bool Same(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Where in a block the filters faulted.
struct FaultSpan {
    int First = -1, Last = -1;
    void Add(int k)
    {
        if (First < 0)
            First = k;
        Last = k;
    }
};

// The filters' values of one block from one previous value on.
struct FilterRun {
    explicit FilterRun(int size)
        : after(std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(size))),
          values(std::make_unique_for_overwrite<std::uint16_t[]>(static_cast<std::size_t>(size)))
    {
    }
    long double prev = 0;      // the value before the block
    int length = 0;            // how far it is its own; the first run's beyond
    // Left untouched until used, so that blocks never needed cost no memory.
    std::unique_ptr<double[]> after; // after the filters and the clamp
    std::unique_ptr<std::uint16_t[]> values;
    FaultSpan faults;
};

// One block of a rendering: where it starts, guessed or known, and what it
// gives. The stage before the filters is exact once its start is right;
// the filters depend on the previous block's last value, so where that is
// not known yet they run from two guesses, and the true run takes what it
// can from them.
struct Block {
    explicit Block(int size)
        : mix(std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(size))),
          runs{FilterRun(size), FilterRun(size), FilterRun(size)}
    {
    }
    std::int64_t first = 0;
    int count = 0;
    State start{}, end{};
    bool secondGuess = false;        // the filters run from a second guess too
    const MixTable* table = nullptr; // a repeating stretch
    unsigned mixFaults = 0;
    std::unique_ptr<double[]> mix; // before the filters
    // The guesses' runs, and room for the true one; in the end the first
    // holds the true run.
    std::array<FilterRun, 3> runs;
    int guesses = 1;
};

// With smoothing, the clamp's two ends are where most values come back to,
// and a run that swings between them keeps its swing for as long as it
// does: one guess from each end.
constexpr long double FirstGuess = ClampHigh, SecondGuess = ClampLow;

// The filters of a block into `run`, from value `from` on, `prev` being the
// one before it. Where it meets one of the runs in `meet` (the value after
// the filters the same at the same place), it stops: from there on the
// rest of that run is this one's. Gives which run it met (-1 for none) and
// sets run.length to where it stopped.
// Value k of a run: the filters, the clamp and the output.
inline long double Value(const Params& p, const Block& b, FilterRun& run, int k, long double prev)
{
    unsigned f = 0;
    const long double m = Filter(p, b.mix[k], prev, f, Collect{});
    run.values[k] = Output(p, m, f);
    run.after[k] = static_cast<double>(m);
    if (f)
        run.faults.Add(k);
    return m;
}

int Filters(const Params& p, const Block& b, FilterRun& run, int from, long double prev,
            const FilterRun* const* meet = nullptr, int meets = 0)
{
    for (int k = from; k < b.count; ++k) {
        const long double m = Value(p, b, run, k, prev);
        for (int i = 0; i < meets; ++i)
            if (k < meet[i]->length && Same(m, meet[i]->after[k])) {
                run.length = k + 1;
                return i;
            }
        prev = m;
    }
    run.length = b.count;
    return -1;
}

void Run(const Params& p, const Tables& tables, Block& b)
{
    b.end = b.start;
    b.mixFaults = b.table ? tables.Mixes(*b.table, b.end, b.count, b.mix.get())
                          : tables.Mixes(b.end, b.count, b.mix.get());
    FilterRun& first = b.runs[0];
    first.prev = b.start.PrevValue;
    first.faults = {};
    if (!p.SmoothOn || !b.secondGuess) {
        b.guesses = 1;
        Filters(p, b, first, 0, first.prev);
        return;
    }
    // Both guesses side by side until they meet: two chains of divisions
    // that do not wait for each other keep the processor busier than one.
    b.guesses = 2;
    FilterRun& second = b.runs[1];
    second.prev = SecondGuess;
    second.faults = {};
    second.length = b.count;
    long double a = first.prev, c = second.prev;
    int k = 0;
    while (k < b.count) {
        a = Value(p, b, first, k, a);
        c = Value(p, b, second, k, c);
        ++k;
        if (Same(a, c)) {
            second.length = k;
            break;
        }
    }
    Filters(p, b, first, k, a);
}

// Copies run values [from, to) into `into`.
void Take(const FilterRun& from, FilterRun& into, int begin, int end)
{
    std::copy(from.after.get() + begin, from.after.get() + end, into.after.get() + begin);
    std::copy(from.values.get() + begin, from.values.get() + end, into.values.get() + begin);
}

// Makes the first run the one from `prev`, the true previous value, taking
// from the guesses' runs what the true run shares with them; gives whether
// the true run faulted, and sets `strayed` when it did not meet the first
// guess's run within a few values.
bool Rejoin(const Params& p, Block& b, long double prev, bool& strayed)
{
    FilterRun& first = b.runs[0];
    strayed = false;
    if (!p.SmoothOn || Same(prev, first.prev))
        return first.faults.First >= 0; // without smoothing the value before is not used
    FilterRun& second = b.runs[1];
    FilterRun& truth = b.runs[2];
    truth.prev = prev;
    truth.faults = {};
    const FilterRun* meet[] = {&first, &second};
    const int met = Filters(p, b, truth, 0, prev, meet, b.guesses);
    const int own = truth.length;
    strayed = met != 0 || own > 64;
    bool faulty = truth.faults.First >= 0;
    int firstFrom = own; // where the first run's values become the true ones
    if (met == 1) {
        Take(second, first, own, second.length);
        faulty = faulty || second.faults.Last >= own;
        firstFrom = second.length;
    }
    Take(truth, first, 0, own);
    faulty = faulty || (met >= 0 && first.faults.Last >= firstFrom);
    first.prev = prev;
    return faulty;
}

// Once the values repeat for good, from where and with what. In a repeating
// stretch, what follows the mix depends on nothing but the counter and the
// previous value. So once the previous value at the start of a period (the
// counter at 1) is the one of the period before, every later period gives
// that period's values again, exactly; with smoothing that happens a few
// periods after the values have settled.
struct Cycle {
    const MixTable* table = nullptr;
    bool marked = false; // a period start has been seen
    long double markPrev = 0;
    std::int64_t markIndex = 0; // the sample at that start
    std::vector<std::uint16_t> values; // the values since that start
    bool repeating = false;
    std::size_t pos = 0;

    // Follows a block whose values are the rendering's; from where the
    // repetition starts, gives the block's values from the loop.
    void Follow(const Params& p, const Block& b, long double prevBefore, std::uint16_t* out)
    {
        if (!b.table) {
            marked = false;
            return;
        }
        if (b.table != table) {
            *this = Cycle{};
            table = b.table;
        }
        const auto period = static_cast<std::uint32_t>(p.SyncPeriod);
        std::uint32_t pc = b.start.PhaseCounter;
        int k = 0;
        for (; k < b.count; ++k) {
            if (pc == 1) {
                const long double prev = k ? b.runs[0].after[k - 1] : prevBefore;
                if (marked && Same(prev, markPrev)) {
                    repeating = true;
                    break;
                }
                marked = true;
                markPrev = prev;
                markIndex = b.first + k;
                values.clear();
                values.reserve(period);
            }
            if (marked)
                values.push_back(b.runs[0].values[k]);
            if (pc == period)
                pc = 0;
            ++pc;
        }
        for (; k < b.count; ++k)
            out[k] = Next();
    }

    std::uint16_t Next()
    {
        const std::uint16_t v = values[pos];
        if (++pos == values.size())
            pos = 0;
        return v;
    }
};

class OutFileSink final : public SampleSink {
public:
    explicit OutFileSink(OutFile& f) : f_(f) {}
    void Write(const void* data, std::size_t size) override { f_.Write(data, size); }

private:
    OutFile& f_;
};

// The blocks in order: each is worked out ahead on a worker from where it
// is guessed to start, then checked against where the one before really
// ended, put right or redone where it differs, and written. Without workers
// each block is worked out from its true start when its turn comes.
class Pipeline {
public:
    Pipeline(const Params& p, std::int64_t total, int jobs)
        : p_(p), tables_(p), total_(total), blocks_((total + SampleBufferLength - 1) / SampleBufferLength)
    {
        // Each block in flight holds about 600 KiB.
        constexpr int MostWorkers = 64;
        const int workers = blocks_ > 1 ? static_cast<int>(std::min<std::int64_t>({jobs, blocks_, MostWorkers})) : 1;
        const int window = workers > 1 ? 2 * workers : 1;
        for (int i = 0; i < window; ++i)
            ring_.push_back(std::make_unique<Block>(SampleBufferLength));
        if (workers > 1)
            pool_.emplace(workers);
    }

    void Render(const State& initial, SampleSink& sink, SettledLoop* settled);

private:
    Block& Slot(std::int64_t n) { return *ring_[static_cast<std::size_t>(n) % ring_.size()]; }
    void Plan(Block& b, std::int64_t n, const State& start);
    State NextGuess(const Block& b) const;
    void Settle(Block& b, const State& truth);

    const Params& p_;
    Tables tables_;
    std::int64_t total_, blocks_;
    std::vector<std::unique_ptr<Block>> ring_;
    std::deque<std::future<void>> inFlight_; // of blocks done_, done_ + 1, ...
    // How often, of late, the true run went its own way for longer than a
    // few values: when that is common, a second guess pays.
    double strays_ = 0;
    std::optional<TaskPool> pool_;           // last: stopped before the blocks go
};

void Pipeline::Plan(Block& b, std::int64_t n, const State& start)
{
    b.first = n * SampleBufferLength;
    b.count = static_cast<int>(std::min<std::int64_t>(total_ - b.first, SampleBufferLength));
    b.start = start;
    b.table = tables_.CanRepeat(start);
}

State Pipeline::NextGuess(const Block& b) const
{
    State s = b.start;
    const std::int64_t next = b.first + b.count;
    if (p_.SlideOn)
        s.Osc1Freq = Advance(s.Osc1Freq, b.count, [this](long double f, unsigned& faults) {
            return Slide(p_, f, faults);
        });
    s.PhaseCounter = PhaseAt(p_, next);
    s.SampleIndex = static_cast<std::uint32_t>(next);
    s.SyncGain = tables_.GainAt(s.PhaseCounter);
    s.PrevValue = FirstGuess;
    s.LastSample = 0;
    return s;
}

// Makes the block's values the rendering's, given where the block before
// really ended; raises the first fault in the rendering's order.
void Pipeline::Settle(Block& b, const State& truth)
{
    const bool startRight = Same(b.start.Osc1Freq, truth.Osc1Freq) && Same(b.start.SyncGain, truth.SyncGain) &&
                            b.start.PhaseCounter == truth.PhaseCounter &&
                            b.start.SampleIndex == truth.SampleIndex;
    bool faulty;
    if (!startRight) {
        Plan(b, b.first / SampleBufferLength, truth);
        b.secondGuess = false;
        Run(p_, tables_, b);
        faulty = b.runs[0].faults.First >= 0;
    } else {
        bool strayed = false;
        faulty = Rejoin(p_, b, truth.PrevValue, strayed);
        strays_ += ((strayed ? 1.0 : 0.0) - strays_) / 16;
    }
    b.start.PrevValue = truth.PrevValue;
    b.start.LastSample = truth.LastSample;
    if (faulty || b.mixFaults) {
        State s = truth;
        PreciseBlock(p_, s, b.count, b.runs[0].values.get());
        ThrowFaults(fpInvalid); // not reached: the replay raises first
    }
    const FilterRun& run = b.runs[0];
    b.end.PrevValue = run.after[static_cast<std::size_t>(b.count) - 1];
    b.end.LastSample = run.values[static_cast<std::size_t>(b.count) - 1];
}

void Pipeline::Render(const State& initial, SampleSink& sink, SettledLoop* settled)
{
    std::array<std::uint16_t, SampleBufferLength> buffer;
    State truth = initial;
    State guess = initial;
    Cycle cycle;
    std::int64_t next = 0; // the next block to hand out
    // A repeating stretch mostly comes to its loop within a block or two,
    // after which the blocks worked out ahead are thrown away: hand out few
    // of them at first, and more for as long as the loop does not come.
    int repeatingAhead = 1, repeatingInFlight = 0;
    for (std::int64_t done = 0; done < blocks_; ++done) {
        const int count = static_cast<int>(std::min<std::int64_t>(total_ - done * SampleBufferLength,
                                                                   SampleBufferLength));
        if (cycle.repeating) {
            for (int k = 0; k < count; ++k)
                buffer[static_cast<std::size_t>(k)] = Code(p_, cycle.Next(), truth.LastSample);
            sink.Write(buffer.data(), sizeof(std::uint16_t) * static_cast<std::size_t>(count));
            continue;
        }
        if (pool_) {
            if (next == done) {
                guess = truth;
            }
            while (next < blocks_ && inFlight_.size() < ring_.size()) {
                Block& b = Slot(next);
                Plan(b, next, guess);
                if (b.table && repeatingInFlight >= repeatingAhead)
                    break; // planned again next time
                repeatingInFlight += b.table != nullptr;
                // Right after the truth the value before is known.
                b.secondGuess = next != done && strays_ > 0.3;
                guess = NextGuess(b);
                inFlight_.push_back(pool_->Submit([this, &b] { Run(p_, tables_, b); }));
                ++next;
            }
            std::future<void> ready = std::move(inFlight_.front());
            inFlight_.pop_front();
            ready.get();
            repeatingInFlight -= Slot(done).table != nullptr;
        } else {
            Plan(Slot(done), done, truth);
            Slot(done).secondGuess = false;
            Run(p_, tables_, Slot(done));
            next = done + 1;
        }
        Block& b = Slot(done);
        const bool guessedRight = Same(b.start.Osc1Freq, truth.Osc1Freq) && Same(b.start.SyncGain, truth.SyncGain);
        Settle(b, truth);
        cycle.Follow(p_, b, truth.PrevValue, b.runs[0].values.get());
        if (b.table && !cycle.repeating)
            repeatingAhead = std::min(2 * repeatingAhead, static_cast<int>(ring_.size()));
        for (int k = 0; k < count; ++k)
            buffer[static_cast<std::size_t>(k)] =
                Code(p_, b.runs[0].values[static_cast<std::size_t>(k)], truth.LastSample);
        truth = b.end;
        if (pool_ && cycle.repeating) {
            // The rest is copied: the blocks handed out are not needed.
            inFlight_.clear();
            pool_.reset();
        } else if (pool_ && !guessedRight) {
            // The blocks handed out after it started from the same wrong
            // guess: drop them and start afresh from the truth.
            pool_->Cancel();
            for (std::future<void>& f : inFlight_)
                f.wait();
            inFlight_.clear();
            repeatingInFlight = 0;
            next = done + 1;
        }
        sink.Write(buffer.data(), sizeof(std::uint16_t) * static_cast<std::size_t>(count));
    }
    if (settled && cycle.repeating)
        *settled = {cycle.markIndex, p_.SyncPeriod};
}

} // namespace

std::int32_t RenderedSampleCount(const TInstrumentRec& Instrument)
{
    std::int32_t n = Round(ToExtended(Instrument.SampleLength) * RenderRate);
    if (n < 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                  bool DeltaCoded, SampleSink& SampleFile, const RenderOptions& Options, SettledLoop* Settled)
{
    if (Settled)
        *Settled = {};
    const TInstrumentRec& r = Instrument;
    const std::int32_t n = Round(ToExtended(r.SampleLength) * RenderRate);
    Params p;
    p.Osc2Freq = ToExtended(r.Osc2Freq);
    p.SyncPeriod = Round(Divide(RenderRate, p.Osc2Freq));
    p.SyncStep = RoundReal48(Divide(1.0L, Divide(RenderRate, p.Osc2Freq)));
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

    // N + 1 values; N may be 2^31 - 1, so count in 64 bits.
    Pipeline pipeline(p, std::int64_t{n} + 1, std::max(1, Options.Jobs));
    pipeline.Render(State{ToExtended(r.Osc1Freq), 1.0L, 0.0L, 0, 0, 0}, SampleFile, Settled);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                  bool DeltaCoded, SampleSink& SampleFile, SettledLoop* Settled)
{
    RenderSample(Instrument, WaveTable1, WaveTable2, DeltaCoded, SampleFile, RenderOptions{}, Settled);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                  bool DeltaCoded, OutFile& SampleFile, const RenderOptions& Options)
{
    OutFileSink sink(SampleFile);
    RenderSample(Instrument, WaveTable1, WaveTable2, DeltaCoded, sink, Options);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                  bool DeltaCoded, OutFile& SampleFile)
{
    RenderSample(Instrument, WaveTable1, WaveTable2, DeltaCoded, SampleFile, RenderOptions{});
}

} // namespace tph
