// Writing a sample file: the instrument rendered into one of the
// containers.
#pragma once

#include "core/instrument.h"
#include "core/wavetable.h"
#include "formats/containers/container_table.h"
#include "formats/containers/wave.h"
#include "formats/containers/xi.h"
#include "formats/loop_points.h"
#include "formats/export_format.h"
#include "render/renderer.h"
#include "zones/render_zones.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tph {

struct PreparedSample;
struct SampleFacts;
class OutFile;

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

// Renders the instrument and writes it as `format` asks, with the patch
// (the instrument and the options) where CarriesPatch says. With every
// option off the file is the one the writers above give, byte for byte;
// otherwise the rendering is prepared in memory first, and an error of that
// step (RuntimeError) leaves no file. Gives the loop written, if any, and
// whether an auto loop was left out because the sound dies away. `Facts`,
// when given, is told what the file holds once it is written (with zones:
// the zone nearest the instrument's own pitch).
// With zones (or into a container of zones only, then one zone at the
// instrument's own pitch) the zones are rendered (RenderZones) and written
// by the container's zone writer; the zones that cannot be made are told in
// ZoneProblems and the others written; when none can be, RuntimeError gives
// their problems, a line each, and nothing is written.
struct WrittenSample {
    std::optional<LoopPoints> Loop;
    bool OneShot = false;               // with zones: some zone is a one-shot
    std::size_t Zones = 0;              // the zones written
    std::vector<ZoneProblem> ZoneProblems;
};
WrittenSample WriteSampleFile(const std::string& path, const ExportFormat& format, const TInstrumentRec& Instrument,
                              const WaveTable& WaveTable1, const WaveTable& WaveTable2, const RenderOptions& Options = {},
                              SampleFacts* Facts = nullptr);

// A prepared sample in a container: WAVE (8-bit unsigned or 16-bit, with a
// smpl chunk after the data when it has a loop or a tuning), XI (the loop in
// bytes and forward, the tuning, 8- or 16-bit delta-coded data) or
// headerless (signed values; no loop or tuning).
void WritePreparedSample(const std::string& path, SampleContainer container, const PreparedSample& sample,
                         const TInstrumentRec& Instrument);
// The same into a file still to be committed, for a caller that commits
// several together.
void WritePreparedSample(OutFile& file, SampleContainer container, const PreparedSample& sample,
                         const TInstrumentRec& Instrument);

} // namespace tph
