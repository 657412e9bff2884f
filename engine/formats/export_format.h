// What a sample file holds beyond the rendering itself: its container, rate,
// depth, loop and tuning. Built by the window and by tessaphon-render alike;
// the writers take it.
#pragma once

#include "formats/containers/container_table.h"
#include "formats/loop_points.h"
#include "render/renderer.h"
#include "zones/zone_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tph {

constexpr int MinExportRate = 8000;
constexpr int MaxExportRate = 96000;
constexpr double MinNormalise = -60; // dBFS
// The largest loop point (and number) the options take: well inside 64 bits.
constexpr std::int64_t MaxOptionNumber = 999'999'999'999'999'999;

enum class LoopMode { Off, Auto, Points };

struct LoopRequest {
    LoopMode Mode = LoopMode::Off;
    LoopPoints Points; // with Mode Points, in values of the rendering itself
    friend bool operator==(const LoopRequest&, const LoopRequest&) = default;
};

enum class TuneMode { Fixed, Auto, Note };

// Note: the pitch the sample sounds at, as a MIDI note number (60 = C-4).
struct TuneRequest {
    TuneMode Mode = TuneMode::Fixed;
    int Note = 60;
    friend bool operator==(const TuneRequest&, const TuneRequest&) = default;
};

// Whether the file carries its patch: as its container does by default,
// always (where the container has a place for one), never.
enum class PatchMode { Default, On, Off };

struct ExportFormat {
    SampleContainer Container = SampleContainer::Wave;
    int Rate = RenderRate;
    int Bits = 16;
    bool Dither = false;
    LoopRequest Loop;
    TuneRequest Tune;
    bool Trim = false;              // cut the silent end (see trim.h)
    std::optional<double> Normalise; // the peak to scale to, in dBFS (see normalise.h)
    ZonePlan Zones;                  // on: one sample per zone, each tuned to its own pitch
    SampleContainer SfzSamples = SampleContainer::Wave; // an SFZ's sample files (sfz.h)
    PatchMode Patch = PatchMode::Default; // beside the sound, not in it: no part of Plain()

    // Every option off: the file is the rendering as it always was.
    bool Plain() const
    {
        return Rate == RenderRate && Bits == 16 && Loop.Mode == LoopMode::Off && Tune.Mode == TuneMode::Fixed &&
               !Trim && !Normalise && !Zones.On();
    }
    friend bool operator==(const ExportFormat&, const ExportFormat&) = default;
};

// The format with what its container cannot hold (a loop, a tuning, zones,
// a patch) off.
ExportFormat HeldBy(SampleContainer container, ExportFormat format);

// Where a file of this format has room for the patch: its container's, or
// for an SFZ its sample files'.
PatchPlace PatchPlaceOf(const ExportFormat& format);
// Whether a file of this format carries its patch (an SFZ: each of its
// sample files).
bool CarriesPatch(const ExportFormat& format);

// The option values as text, shared by the command line and the window's
// settings. Each parser gives nullopt for text it does not accept.
std::optional<LoopRequest> ParseLoop(std::string_view text);   // off | auto | START:END
std::optional<TuneRequest> ParseTune(std::string_view text);   // fixed | auto | NOTE
std::optional<int> ParseRate(std::string_view text);           // 8000..96000
std::optional<int> ParseBits(std::string_view text);           // 8 | 16
std::optional<double> ParseNormalise(std::string_view text);   // dBFS, -60..0, in decimals
std::string LoopText(const LoopRequest& loop);
std::string TuneText(const TuneRequest& tune);

// Why a format cannot be written for a sample of `count` values (the
// rendering's), naming the option at fault; empty when it can.
std::string ExportFormatProblem(const ExportFormat& format, std::int64_t count);

} // namespace tph
