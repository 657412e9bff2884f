// Instrument files (*.TPH): the 456-byte image of the record, nothing else.
#pragma once

#include "core/instrument.h"
#include "files/posix_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tph {

// Loads the first 456 bytes; a shorter file raises "Read beyond end of file"
// and leaves `rec` as it was. Nothing is validated.
void LoadInstrument(const std::string& path, TInstrumentRec& rec);

// One reading of an instrument file: the record from its first 456 bytes,
// how long the file was and which file it was.
struct InstrumentImage {
    TInstrumentRec Instrument;
    std::uintmax_t Size = 0;
    FileId Id;
    bool FromSample = false; // the patch inside a sample (see formats/patch_reader.h)
};
// Reads the file once, with LoadInstrument's errors.
InstrumentImage ReadInstrumentFile(const std::string& path);

// What tells that a file is no instrument the program wrote: its size
// ("size 1000 bytes, not 456") or the first field, in the order of the
// record, holding a value the program never stores ("Osc1Kind 13 is no
// waveform"); nothing when it could have written the file. The header, the
// gaps, the reserved bytes and the text after a string's length are carried
// as loaded and not judged.
std::optional<std::string> FirstBadField(const TInstrumentRec& rec, std::uintmax_t fileSize = InstrumentRecSize);

// Writes exactly 456 bytes, atomically (see OutFile).
void SaveInstrument(const std::string& path, const TInstrumentRec& rec);

} // namespace tph
