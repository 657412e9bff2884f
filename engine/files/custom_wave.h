// Custom waveform files: headerless signed 16-bit samples, low byte first,
// the first 4410 of them making one period.
#pragma once

#include "core/wavetable.h"

#include <string>

namespace tph {

// Reads the file into the table; a file shorter than a period holds its last
// sample to the end. Returns false, leaving the table as it was, when the
// file cannot be opened or read, or is not a regular file (an empty name
// included). An empty file is read but holds no sample: true, table kept.
// An odd last byte makes no sample and is ignored.
bool LoadCustomWave(WaveTable& table, const std::string& fileName);

// The same read for a file the user has just chosen, which must hold 16-bit
// samples: raises InOutError, with the reason, and leaves the table as it
// was, where LoadCustomWave would fail, and also for a file with no whole
// sample or of odd length.
void ReadCustomWave(WaveTable& table, const std::string& fileName);

} // namespace tph
