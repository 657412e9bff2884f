/*
 * Renders the instrument once for each note of the export's zones, to be played from the piano.
 * ZoneStart::Of first measures the pitch of the instrument's own rendering; RenderViewZones
 * derives each zone's instrument from it, renders them side by side and gathers them in the order
 * of the notes. A zone that fails keeps its place and its error but gets no keys.
 */
#include "view/live_zones.h"

#include "core/note_name.h"
#include "formats/tuning.h"
#include "render/task_pool.h"

#include <algorithm>
#include <exception>

ZoneStart ZoneStart::Of(const tph::TInstrumentRec& instrument, tph::SampleValues& values,
                        const tph::SettledLoop& settled)
{
    ZoneStart z;
    // Measured in place: the values go on to the view.
    tph::Rendering r;
    // Swapped in and out rather than copied. The values are handed back after a failed measurement
    // as well, since the caller still makes its sample from them.
    r.Values.swap(values);
    r.Settled = settled;
    try {
        z.Own = tph::PitchOfRendering(r, instrument);
    } catch (const std::exception& e) {
        // Own then stays empty, which RenderViewZones tests before any zone is rendered, passing
        // this text on.
        z.Error = e.what();
    }
    values.swap(r.Values);
    return z;
}

int RenderedZones::ZoneOf(int key) const
{
    const int i = Keys ? Keys->ZoneOf(key) : -1;
    // Two numberings meet here: Keys counts only the zones that can play, Samples counts all of
    // them. If the second of three zones failed, KeyZones is {0, 2}, and 1 from Keys becomes 2.
    return i < 0 ? -1 : KeyZones[static_cast<std::size_t>(i)];
}

std::shared_ptr<const RenderedZones> RenderViewZones(const tph::InstrumentState& state, const tph::ExportFormat& format,
                                                     const ZoneStart& start, std::uint64_t generation,
                                                     const std::function<bool()>& stop)
{
    auto zones = std::make_shared<RenderedZones>();
    zones->Generation = generation;
    // An empty set, so that Keys is not null on the early returns below.
    zones->Keys = std::make_shared<const tph::NoteSamples>();
    const std::vector<int>& notes = format.Zones.Notes;
    const std::uint64_t values =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, tph::RenderedValueCount(state.Instrument)));
    if (!start.Own) {
        zones->Error = start.Error;
        return zones;
    }
    // Counted at two bytes a value, before anything is rendered: 1,000,000 values in 12 zones make
    // 24,000,000 bytes, which the message would give as 22 MB, the shift by 20 dropping the
    // fraction.
    if (values * 2 * notes.size() > kMaxZoneBytes) {
        zones->Error = std::to_string(notes.size()) + " zones of " + std::to_string(values) +
                       " values are too many to hold for the piano (" +
                       std::to_string(values * 2 * notes.size() >> 20) + " MB)";
        return zones;
    }
    struct Made {
        std::shared_ptr<RenderedSample> Sample;
        long double Pitch = 0;
        bool Stopped = false;
    };
    bool stopped = false;
    std::vector<Made> made(notes.size());
    // Each zone on a thread of its own, as many side by side as the view takes.
    const int threads = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::min(tph::OnlineCores(), 6)), notes.size()));
    // At most six threads, and no more than there are processors or zones: 16 processors give 4
    // threads for 4 zones and 6 for 20.
    tph::RunInOrder(
        threads, notes.size(),
        [&](std::size_t i) {
            Made m;
            m.Sample = std::make_shared<RenderedSample>();
            m.Sample->Generation = generation;
            try {
                tph::InstrumentState zone = state;
                zone.Instrument = tph::ZoneInstrument(state.Instrument, *start.Own, notes[i], format);
                tph::SettledLoop settled;
                std::optional<tph::SampleValues> v = RenderValues(zone, stop, &settled, 1);
                if (!v) {
                    m.Stopped = true;
                    return m;
                }
                // The root frequency follows from the pitch the zone's instrument really has, not
                // from the note asked for, so that keys are tuned against what sounds.
                m.Pitch = tph::ZonePitch(zone.Instrument, *start.Own);
                Describe(*m.Sample, std::move(*v), settled, zone.Instrument, format.Loop,
                         static_cast<double>(tph::FrequencyOfPitch(m.Pitch)));
            } catch (const std::exception& e) {
                // Caught zone by zone, so that one failure leaves the others playable.
                m.Sample->Error = e.what();
            }
            return m;
        },
        [&](std::size_t i, Made& m) {
            stopped = stopped || m.Stopped;
            made[i] = std::move(m);
        });
    // A set with stopped zones, or one for an outdated request, is given up whole; the worker
    // takes null as a sign to wait for the next request.
    if (stopped || stop())
        return nullptr;
    // The plan's notes rise, and so do their real pitches: each is the
    // note's nearest whole period.
    std::vector<tph::NoteSample> keys;
    std::vector<long double> pitches;
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Made& m = made[i];
        if (m.Sample->Ok()) {
            // Read before Samples grows, so it is the place this zone is about to get. KeyZones,
            // keys and pitches gain an entry only for a playable zone and must stay in step; Notes
            // and Samples gain one for every zone.
            zones->KeyZones.push_back(static_cast<int>(zones->Samples.size()));
            keys.push_back({m.Sample->Overview.Shared(), m.Sample->RootHz});
            pitches.push_back(m.Pitch);
        }
        zones->Notes.push_back(notes[i]);
        zones->Samples.push_back(m.Sample);
    }
    if (!keys.empty())
        zones->Keys = std::make_shared<const tph::NoteSamples>(std::move(keys), pitches);
    return zones;
}
