// Everything that makes up the instrument being edited: the record and both
// oscillators' tables (a shape edit or a custom wave lives only in a table).
#pragma once

#include "core/instrument.h"
#include "core/wavetable.h"

namespace tph {

struct InstrumentState {
    TInstrumentRec Instrument{};
    WaveTable WaveTable1{};
    WaveTable WaveTable2{};
};

// Byte for byte, as a saved file and a rendering see it.
bool SameState(const InstrumentState& a, const InstrumentState& b);

} // namespace tph
