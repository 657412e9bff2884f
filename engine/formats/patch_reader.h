// Samples opened as instruments: the patch inside a WAVE, FLAC or Ogg Vorbis
// file (see patch_chunk.h), read back into the record it was rendered from.
#pragma once

#include "files/instrument_file.h"
#include "formats/patch_chunk.h"

#include <string>

namespace tph {

// The instrument `path` holds. A sample — a file that begins as a WAVE, FLAC
// or Ogg file does — gives the record of its patch, with Size
// InstrumentRecSize; one without a patch, or with a damaged one, raises
// PatchError naming the file by its last component, as does another sample
// (XI, ITI) that has no place for one. Anything else (*.tph whatever it
// holds, a headerless file) is read as ReadInstrumentFile reads it.
InstrumentImage ReadInstrumentSource(const std::string& path);

// Whether the name is that of a sample that may carry its patch (*.wav,
// *.flac, *.ogg in any case): one to open as an instrument.
bool MayHoldPatch(const std::string& path);

} // namespace tph
