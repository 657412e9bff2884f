#include "zones/render_zones.h"

#include "core/errors.h"
#include "formats/tuning.h"
#include "render/memory_sink.h"
#include "render/task_pool.h"
#include "zones/zone_aim.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <optional>

namespace tph {

namespace {

struct Made {
    std::optional<Zone> Done;
    std::string Problem;
};

Rendering RenderTransposed(const TInstrumentRec& Instrument, const WaveTable& t1, const WaveTable& t2,
                           const InstrumentPitch& own, int note, const ExportFormat& format,
                           const RenderOptions& options, TInstrumentRec& zone, std::function<bool()> stop = {})
{
    zone = Transposed(Instrument, ZoneAim(note, own.Parts, format) - BasePitch(Instrument, own));
    return RenderInMemory(zone, t1, t2, options, std::move(stop));
}

// The jobs of task k of n on `jobs` threads: one each for as many whole
// rounds as the tasks fill; the tasks of the last, partial round (all of
// them when there are fewer than threads) share every job, so that no
// processor waits out a round's last task.
int JobsOfTask(std::size_t k, std::size_t n, int jobs)
{
    const auto j = static_cast<std::size_t>(jobs);
    const std::size_t whole = n - n % j;
    if (k < whole)
        return 1;
    const std::size_t left = n - whole;
    return static_cast<int>(j / left + (k - whole < j % left ? 1 : 0));
}

// A zone, or why it cannot be made; nothing when `stop` ended it.
Made MakeZone(const TInstrumentRec& Instrument, const WaveTable& t1, const WaveTable& t2, const InstrumentPitch& own,
              int note, const ExportFormat& format, int jobs, std::function<bool()> stop = {})
{
    Made m;
    try {
        TInstrumentRec zone;
        const Rendering r =
            RenderTransposed(Instrument, t1, t2, own, note, format, RenderOptions{jobs}, zone, std::move(stop));
        const long double pitch = ZonePitch(zone, own);
        ExportFormat made = format;
        made.Rate = ZoneRate(pitch, r, format);
        m.Done = Zone{note, PrepareSample(r, made, pitch)};
    } catch (const RuntimeError& e) {
        m.Problem = ZoneMessage(note, e.what());
    } catch (const MemorySink::Stopped&) {
    }
    return m;
}

void Deliver(ZoneRendering& result, int note, Made& m, const RenderOptions& options)
{
    if (m.Done)
        result.Set.Zones.push_back(std::move(*m.Done));
    else
        result.Problems.push_back({note, std::move(m.Problem)});
    if (options.ZoneDone)
        options.ZoneDone();
}

long double OwnPitch(const Rendering& itself, const TInstrumentRec& Instrument)
{
    const MeasuredRepeat m = MeasureRepeat(itself.Values, Instrument);
    switch (m.Fault) {
    case RepeatFault::Silent: throw RuntimeError("the sample is silent, so it has no pitch to put on a key");
    case RepeatFault::NoPeriod:
    case RepeatFault::NoClearPitch:
        throw RuntimeError("the sound has no clear pitch to put on a key; give the note it sounds as --tune NOTE");
    case RepeatFault::None: break;
    }
    return PitchOfFrequency(m.Frequency());
}

} // namespace

Rendering RenderZone(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                     const InstrumentPitch& own, int note, const ExportFormat& format, const RenderOptions& Options)
{
    try {
        TInstrumentRec zone;
        return RenderTransposed(Instrument, WaveTable1, WaveTable2, own, note, format, Options, zone);
    } catch (const RuntimeError& e) {
        throw RuntimeError(ZoneMessage(note, e.what()));
    }
}

ZoneRendering RenderZones(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                          const ExportFormat& format, const RenderOptions& Options)
{
    const int jobs = std::max(1, Options.Jobs);
    ZoneRendering result;
    result.Set.Name = Instrument.InstrName.str();
    result.Set.SampleFiles = format.SfzSamples;
    const std::vector<int>& notes = format.Zones.Notes;
    if (notes.empty()) {
        // The instrument as it is, one zone at the pitch asked for, else at
        // its own.
        const Rendering itself = RenderInMemory(Instrument, WaveTable1, WaveTable2, RenderOptions{jobs});
        const long double pitch = format.Tune.Mode != TuneMode::Fixed
                                      ? PitchFor(format.Tune, itself.Values, itself.Settled, Instrument, format.Rate)
                                      : OwnPitch(itself, Instrument);
        const int note = static_cast<int>(std::lround(pitch));
        result.OwnPitch = pitch;
        try {
            result.Set.Zones.push_back({note, PrepareSample(itself, format, pitch)});
        } catch (const RuntimeError& e) {
            result.Problems.push_back({note, ZoneMessage(note, e.what())});
        }
        return result;
    }

    // The zones are transposed from the instrument's own pitch, which takes
    // a rendering of its own to measure. They start beside it from the
    // likeliest measure, the whole period repeating, and are made again
    // only when the measure finds a part of it. Zones and the measuring
    // rendering side by side, and blocks side by side where a round has
    // fewer of them than processors; the values are the same either way.
    const InstrumentPitch likeliest{0, 1};
    InstrumentPitch own;
    std::vector<Made> made(notes.size());
    bool guessed = false;
    std::atomic<bool> wrong{false};
    {
        const std::size_t tasks = notes.size() + 1;
        Rendering itself;
        TaskPool pool(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), tasks)));
        // Half the jobs at least for the measuring rendering: the sooner it
        // is done, the less a wrong start costs.
        std::future<void> measured = pool.Submit([&] {
            itself = RenderInMemory(Instrument, WaveTable1, WaveTable2,
                                    RenderOptions{std::max(JobsOfTask(0, tasks, jobs), jobs / 2)});
        });
        std::vector<std::future<void>> done;
        done.reserve(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i)
            done.push_back(pool.Submit([&, i] {
                made[i] = MakeZone(Instrument, WaveTable1, WaveTable2, likeliest, notes[i], format,
                                   JobsOfTask(i + 1, tasks, jobs), [&wrong] { return wrong.load(); });
            }));
        try {
            measured.get();
            own = PitchOfRendering(itself, Instrument);
        } catch (...) {
            wrong = true;
            throw;
        }
        result.OwnPitch = own.Pitch;
        guessed = own.Parts == likeliest.Parts;
        wrong = !guessed;
        if (guessed)
            for (std::size_t i = 0; i < notes.size(); ++i) {
                done[i].get();
                Deliver(result, notes[i], made[i], Options);
            }
    }
    if (!guessed)
        RunInOrder(
            std::min(jobs, static_cast<int>(notes.size())), notes.size(),
            [&](std::size_t i) {
                return MakeZone(Instrument, WaveTable1, WaveTable2, own, notes[i], format,
                                JobsOfTask(i, notes.size(), jobs));
            },
            [&](std::size_t i, Made& m) { Deliver(result, notes[i], m, Options); });
    std::stable_sort(result.Set.Zones.begin(), result.Set.Zones.end(),
                     [](const Zone& a, const Zone& b) { return a.Sample.Pitch < b.Sample.Pitch; });
    return result;
}

} // namespace tph
