// Instrument files (*.TPH): the 456-byte image of the record, nothing else.
#pragma once

#include "core/instrument.h"

#include <string>

namespace tph {

// Loads the first 456 bytes; a shorter file raises "Read beyond end of file"
// and leaves `rec` as it was. Nothing is validated.
void LoadInstrument(const std::string& path, TInstrumentRec& rec);

// Writes exactly 456 bytes, atomically (see OutFile).
void SaveInstrument(const std::string& path, const TInstrumentRec& rec);

} // namespace tph
