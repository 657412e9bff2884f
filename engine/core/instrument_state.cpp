/*
 * Decides equality of two states by the record's bytes, gaps included, and both tables.
 */
#include "core/instrument_state.h"

#include <cstring>

namespace tph {

bool SameState(const InstrumentState& a, const InstrumentState& b)
{
    return std::memcmp(&a.Instrument, &b.Instrument, sizeof a.Instrument) == 0 && a.WaveTable1 == b.WaveTable1 &&
           a.WaveTable2 == b.WaveTable2;
}

} // namespace tph
