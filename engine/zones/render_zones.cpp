#include "zones/render_zones.h"

#include "core/errors.h"
#include "formats/tuning.h"
#include "render/task_pool.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tph {

namespace {

struct Made {
    std::optional<Zone> Done;
    std::string Problem;
};

Rendering RenderTransposed(const TInstrumentRec& Instrument, const WaveTable& t1, const WaveTable& t2,
                         const InstrumentPitch& own, int note, const RenderOptions& options, TInstrumentRec& zone)
{
    zone = Transposed(Instrument, note - BasePitch(Instrument, own));
    return RenderInMemory(zone, t1, t2, options);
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
                     const InstrumentPitch& own, int note, const RenderOptions& Options)
{
    try {
        TInstrumentRec zone;
        return RenderTransposed(Instrument, WaveTable1, WaveTable2, own, note, Options, zone);
    } catch (const RuntimeError& e) {
        throw RuntimeError(ZoneMessage(note, e.what()));
    }
}

Rendering RenderZone(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                     int note, const RenderOptions& Options)
{
    return RenderZone(Instrument, WaveTable1, WaveTable2, PitchOfInstrument(Instrument, WaveTable1, WaveTable2, Options),
                      note, Options);
}

ZoneRendering RenderZones(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                          const ExportFormat& format, const RenderOptions& Options)
{
    const int jobs = std::max(1, Options.Jobs);
    ZoneRendering result;
    result.Set.Name = Instrument.InstrName.str();
    result.Set.SampleFiles = format.SfzSamples;
    const Rendering itself = RenderInMemory(Instrument, WaveTable1, WaveTable2, RenderOptions{jobs});

    const std::vector<int>& notes = format.Zones.Notes;
    if (notes.empty()) {
        // The instrument as it is, one zone at the pitch asked for, else at
        // its own.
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

    const InstrumentPitch own = PitchOfRendering(itself, Instrument);
    result.OwnPitch = own.Pitch;
    // Zones side by side, and each zone's blocks side by side when there are
    // more processors than zones.
    const int threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), notes.size()));
    const RenderOptions each{std::max(1, jobs / threads)};
    RunInOrder(
        threads, notes.size(),
        [&](std::size_t i) {
            Made m;
            const int note = notes[i];
            try {
                TInstrumentRec zone;
                const Rendering r = RenderTransposed(Instrument, WaveTable1, WaveTable2, own, note, each, zone);
                m.Done = Zone{note, PrepareSample(r, format, ZonePitch(zone, own))};
            } catch (const RuntimeError& e) {
                m.Problem = ZoneMessage(note, e.what());
            }
            return m;
        },
        [&](std::size_t i, Made& m) {
            if (m.Done)
                result.Set.Zones.push_back(std::move(*m.Done));
            else
                result.Problems.push_back({notes[i], std::move(m.Problem)});
            if (Options.ZoneDone)
                Options.ZoneDone();
        });
    std::stable_sort(result.Set.Zones.begin(), result.Set.Zones.end(),
                     [](const Zone& a, const Zone& b) { return a.Sample.Pitch < b.Sample.Pitch; });
    return result;
}

} // namespace tph
