// Rendering a multi-sample instrument: the patch itself at each zone's note.
#pragma once

#include "core/instrument.h"
#include "core/wavetable.h"
#include "formats/export_format.h"
#include "formats/prepared_sample.h"
#include "render/renderer.h"
#include "zones/transpose.h"
#include "zones/zone_set.h"

#include <string>
#include <vector>

namespace tph {

// A zone that could not be made, and why ("zone C-9: ...").
struct ZoneProblem {
    int Note = 60;
    std::string Message;
};

struct ZoneRendering {
    ZoneSet Set;                       // the zones made, by rising pitch
    std::vector<ZoneProblem> Problems; // by rising note
    long double OwnPitch = 0;          // the instrument's, as the zones were made from it
};

// Each note of format.Zones transposed from the instrument's own pitch, rendered
// and prepared as a single sample is (rate, depth, dither, loop - auto per
// zone -, trim, normalising), tuned to the pitch it really sounds at. A
// zone that cannot be made is a problem and the others are still made.
// Raises RuntimeError when the instrument has no pitch to transpose.
// With zones off: one zone, the instrument itself, at the pitch format.Tune
// asks, or with the fixed tuning at its own pitch (RuntimeError when it has
// none), its note that pitch rounded.
// Uses Options.Jobs threads across zones and blocks; the result is the
// same for any number.
ZoneRendering RenderZones(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                          const ExportFormat& format, const RenderOptions& Options = {});

// One zone's rendering at 44100 Hz, as RenderZones makes it for `format`
// before preparing it, `own` the instrument's pitch (PitchOfInstrument);
// RuntimeError when the zone is refused.
Rendering RenderZone(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                     const InstrumentPitch& own, int note, const ExportFormat& format, const RenderOptions& Options = {});

} // namespace tph
