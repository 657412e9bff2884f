#include "render/pipeline.h"

#include "render/loop_finder.h"
#include "render/mix_tables.h"
#include "render/task_pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace tph::render {

namespace {

// --- guesses of where a block starts ---


// x after n steps of `step`, for a step that adds the same amount to every
// value of a binade (a sum rounded to a fixed grid): it skips along each
// binade in one go. It only guesses where a later block starts, and the
// guess is checked, so a step that is not of that kind costs time only.
// Steps kept clear of a binade's end, so that rounding in the jump's
// reckoning cannot carry it over.
constexpr long double BinadeMargin = 4;
// Below this exponent the grid of a sum is too fine to be worth skipping.
constexpr int SmallestSkippedExponent = -100;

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
        if (ey != ez || std::signbit(y) != std::signbit(z) || ez < SmallestSkippedExponent)
            continue;
        const long double mag = std::fabs(z);
        const bool growing = (z > 0) == (d > 0);
        const long double room = growing ? std::ldexp(1.0L, ez) - mag : mag - std::ldexp(1.0L, ez - 1);
        long double m = std::min(std::floor(room / std::fabs(d)) - BinadeMargin, static_cast<long double>(n));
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

// The synchroniser ramp at the start of a sample with counter `pc`: the
// ramp has fallen pc times from 1 since the last reset.
long double GainAt(const Params& p, const MixTables& tables, std::uint32_t pc)
{
    if (!p.AutoSync)
        return 1.0L;
    if (const std::optional<long double> g = tables.GainOfPhase(pc))
        return *g;
    return Advance(1.0L, pc, [&p](long double g, unsigned& f) { return Ramp(p, g, f); });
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

// --- blocks and their speculative filter runs ---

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

// The filters of a block into `run`, from value `from` on, `prev` being the
// one before it. Where it meets one of the runs in `meet` (the value after
// the filters the same at the same place), it stops: from there on the
// rest of that run is this one's. Gives which run it met (-1 for none) and
// sets run.length to where it stopped.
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

// A block from its start: the mixes, then the filters from the value
// before it, known or guessed.
void Run(const Params& p, const MixTables& tables, Block& b)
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

// A true run that has not met the first guess's run within this many values
// has gone its own way; a few values of its own are what any guess costs
// and call for no second one.
constexpr int StrayLength = 64;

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
    strayed = met != 0 || own > StrayLength;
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
// --- the scheduler ---

// Each block in flight holds about 600 KiB: with two per worker this keeps
// a rendering below about 75 MiB however many jobs are asked for.
constexpr int MostWorkers = 64;
// Blocks handed out per worker: one it works on and one waiting, so that a
// worker never idles while the writer settles the block before.
constexpr int BlocksPerWorker = 2;
// The share of strays is followed over about this many blocks...
constexpr double StrayMemory = 16;
// ...and above this share a second guess pays for the work it adds.
constexpr double SecondGuessAbove = 0.3;

// The blocks in order: each is worked out ahead on a worker from where it
// is guessed to start, then checked against where the one before really
// ended, put right or redone where it differs, and written. Without workers
// each block is worked out from its true start when its turn comes.
class Pipeline {
public:
    Pipeline(const Params& p, std::int64_t total, int jobs)
        : p_(p), tables_(p), total_(total), blocks_((total + SampleBufferLength - 1) / SampleBufferLength)
    {
        const int workers = blocks_ > 1 ? static_cast<int>(std::min<std::int64_t>({jobs, blocks_, MostWorkers})) : 1;
        const int window = workers > 1 ? BlocksPerWorker * workers : 1;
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
    MixTables tables_;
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
    s.SyncGain = GainAt(p_, tables_, s.PhaseCounter);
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
        strays_ += ((strayed ? 1.0 : 0.0) - strays_) / StrayMemory;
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
    LoopFinder cycle(p_.SyncPeriod);
    std::int64_t next = 0; // the next block to hand out
    // A repeating stretch mostly comes to its loop within a block or two,
    // after which the blocks worked out ahead are thrown away: hand out few
    // of them at first, and more for as long as the loop does not come.
    int repeatingAhead = 1, repeatingInFlight = 0;
    for (std::int64_t done = 0; done < blocks_; ++done) {
        const int count = static_cast<int>(std::min<std::int64_t>(total_ - done * SampleBufferLength,
                                                                   SampleBufferLength));
        if (cycle.Repeating()) {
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
                b.secondGuess = next != done && strays_ > SecondGuessAbove;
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
        cycle.Follow({b.table, b.first, b.start.PhaseCounter, b.count, b.runs[0].after.get(), b.runs[0].values.get()},
                     truth.PrevValue);
        if (b.table && !cycle.Repeating())
            repeatingAhead = std::min(2 * repeatingAhead, static_cast<int>(ring_.size()));
        Code(p_, b.runs[0].values.get(), count, truth.LastSample, buffer.data());
        truth = b.end;
        if (pool_ && cycle.Repeating()) {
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
    if (settled && cycle.Repeating())
        *settled = cycle.Loop();
}


} // namespace

void RenderBlocks(const Params& p, const State& initial, std::int64_t total, int jobs, SampleSink& sink,
                  SettledLoop* settled)
{
    Pipeline pipeline(p, total, jobs);
    pipeline.Render(initial, sink, settled);
}

} // namespace tph::render
