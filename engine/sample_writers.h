// The three sample file formats: WAVE, headerless 16-bit and the tracker
// extended instrument (XI).
#pragma once

#include "instrument.h"
#include "renderer.h"
#include "wavetable.h"

#include <array>
#include <cstdint>
#include <string>

namespace tph {

using WaveHeader = std::array<std::uint8_t, 44>;
using XIHeader = std::array<std::uint8_t, 338>;

// Both take the data size from RenderedSampleCount (and raise its error);
// a sample too long for the format's 32-bit sizes raises "Disk full".
WaveHeader BuildWaveHeader(const TInstrumentRec& Instrument);
XIHeader BuildXIHeader(const TInstrumentRec& Instrument);

// The fixed point lists at offsets 162 and 210 of the XI header.
void FillXIVolumeEnvelope(XIHeader& header);
void FillXIPanningEnvelope(XIHeader& header);

// Each renders the instrument (with Options.Jobs threads) and writes one
// complete file under `path`
// ("-" is standard output). The file appears only when it is complete: an
// error (InOutError, FloatError) leaves no file and keeps an existing one.
void WriteWaveFile(const std::string& path, const TInstrumentRec& Instrument,
                   const WaveTable& WaveTable1, const WaveTable& WaveTable2);
void WriteRawFile(const std::string& path, const TInstrumentRec& Instrument,
                  const WaveTable& WaveTable1, const WaveTable& WaveTable2);
void WriteXIFile(const std::string& path, const TInstrumentRec& Instrument,
                 const WaveTable& WaveTable1, const WaveTable& WaveTable2);
void WriteWaveFile(const std::string& path, const TInstrumentRec& Instrument,
                   const WaveTable& WaveTable1, const WaveTable& WaveTable2, const RenderOptions& Options);
void WriteRawFile(const std::string& path, const TInstrumentRec& Instrument,
                  const WaveTable& WaveTable1, const WaveTable& WaveTable2, const RenderOptions& Options);
void WriteXIFile(const std::string& path, const TInstrumentRec& Instrument,
                 const WaveTable& WaveTable1, const WaveTable& WaveTable2, const RenderOptions& Options);

} // namespace tph
