// A sample made ready for its file: the rendering taken to the format's
// rate and depth, cut to its loop, with its loop points and tuning.
#pragma once

#include "core/instrument.h"
#include "formats/loop_points.h"
#include "render/renderer.h"
#include "formats/export_format.h"
#include "formats/tuning.h"
#include "core/wavetable.h"

#include <cstdint>
#include <optional>
#include <functional>
#include <vector>

namespace tph {

struct PreparedSample {
    int Rate = RenderRate;
    int Bits = 16;
    std::vector<std::int16_t> Values16; // when Bits is 16
    std::vector<std::int8_t> Values8;   // when Bits is 8
    std::optional<LoopPoints> Loop;
    long double Pitch = 0;               // see tuning.h
    XITuning XI;                         // the XI file's relative note and finetune
    bool Tuned = false;                  // the tuning was asked for, not the fixed one
    bool OneShot = false;                // an auto loop was asked for, but the sound dies away
    std::vector<std::uint8_t> Patch;     // the payload of patch_chunk.h to carry; empty for none

    std::int64_t Count() const
    {
        return static_cast<std::int64_t>(Bits == 8 ? Values8.size() : Values16.size());
    }
};

// What the containers' heads and tails look at, without the values (and
// without the patch): a field added above belongs here too.
inline PreparedSample FrameWithoutPatch(const PreparedSample& s)
{
    PreparedSample f;
    f.Rate = s.Rate;
    f.Bits = s.Bits;
    f.Loop = s.Loop;
    f.Pitch = s.Pitch;
    f.XI = s.XI;
    f.Tuned = s.Tuned;
    f.OneShot = s.OneShot;
    return f;
}

// The 44100 Hz rendering, held in memory, and where it settled.
struct Rendering {
    std::vector<std::int16_t> Values;
    SettledLoop Settled;
};
// `stop`, when given, is asked between blocks and ends the rendering by
// MemorySink::Stopped.
Rendering RenderInMemory(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                         const WaveTable& WaveTable2, const RenderOptions& Options = {},
                         std::function<bool()> stop = {});

// The chain: normalised, then looped (an auto loop of a sound that dies
// away into silence is no loop: the sample is written whole, a one-shot),
// trimmed, resampled, taken to its depth. Raises RuntimeError when the
// format asks for what the rendering cannot give (an auto loop of a sound
// that never settles, an auto tuning of silence); nothing is written then.
PreparedSample PrepareSample(const Rendering& rendering, const TInstrumentRec& Instrument,
                             const ExportFormat& format);
// The same tuned to `pitch` whatever format.Tune asks.
PreparedSample PrepareSample(const Rendering& rendering, const ExportFormat& format, long double pitch);

// What the window and the command line say of a one-shot.
constexpr const char* OneShotNote =
    "the sound dies away into silence, so it is written as a one-shot, without a loop";

} // namespace tph
