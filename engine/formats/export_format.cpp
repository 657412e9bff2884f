/*
 * Turns the text of export options into requests and back, and fits a format to what its container
 * can hold. The parsers judge a text by itself and return nullopt when they cannot read it. What
 * depends on the container or on the sample's length is left to ExportFormatProblem, which words a
 * complaint, while HeldBy quietly drops the requests that a container has no place for.
 */
#include "formats/export_format.h"

#include "core/ascii_case.h"
#include "core/note_name.h"
#include "core/whole_number.h"
#include "zones/zone_writer.h"

#include <charconv>

namespace tph {

namespace {

// Loop points and rates, kept well inside 64 bits.
std::optional<std::int64_t> Digits(std::string_view s)
{
    const auto v = ParseWholeNumber(s, MaxOptionNumber);
    if (!v)
        return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

} // namespace

// Works on its own copy, so the caller's format is unchanged. Rate, bits and the number of zones
// are not adjusted: a plan with more zones than the container takes is kept, and
// ExportFormatProblem reports it.
ExportFormat HeldBy(SampleContainer container, ExportFormat format)
{
    format.Container = container;
    if (!FactsOf(container).HoldsLoop)
        format.Loop = {};
    if (!FactsOf(container).HoldsTuning)
        format.Tune = {};
    if (!FactsOf(container).Zones)
        format.Zones = {};
    if (container != SampleContainer::Sfz)
        format.SfzSamples = SampleContainer::Wave;
    // Must follow the changes to Container and SfzSamples, since PatchPlaceOf reads both. Only On
    // is taken back; Off can be met by any container.
    if (PatchPlaceOf(format) == PatchPlace::None && format.Patch == PatchMode::On)
        format.Patch = PatchMode::Default;
    return format;
}

PatchPlace PatchPlaceOf(const ExportFormat& format)
{
    // An SFZ text has no place for it; the sample files it names do.
    const SampleContainer files = format.Container == SampleContainer::Sfz ? format.SfzSamples : format.Container;
    return FactsOf(files).Patch;
}

// On is met wherever there is a place, while Default needs a place marked ByDefault. A container
// that has a place without that mark carries the patch only on request.
bool CarriesPatch(const ExportFormat& format)
{
    const PatchPlace place = PatchPlaceOf(format);
    switch (format.Patch) {
    case PatchMode::On: return place != PatchPlace::None;
    case PatchMode::Off: return false;
    case PatchMode::Default: break;
    }
    return place == PatchPlace::ByDefault;
}

std::optional<LoopRequest> ParseLoop(std::string_view text)
{
    const std::string t = AsciiLower(text);
    if (t == "off")
        return LoopRequest{};
    if (t == "auto")
        return LoopRequest{LoopMode::Auto, {}};
    const auto colon = t.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto start = Digits(std::string_view(t).substr(0, colon));
    const auto end = Digits(std::string_view(t).substr(colon + 1));
    // "100:200" passes, "200:100" and "5:5" do not, as a loop needs at least one value. Whether
    // the end lies within the sample cannot be told here.
    if (!start || !end || *start >= *end)
        return std::nullopt;
    return LoopRequest{LoopMode::Points, {*start, *end}};
}

std::optional<TuneRequest> ParseTune(std::string_view text)
{
    const std::string t = AsciiLower(text);
    if (t == "fixed")
        return TuneRequest{};
    if (t == "auto")
        return TuneRequest{TuneMode::Auto, 60};
    // The note is read from the text as typed, not from the lowered copy, so ParseNoteName decides
    // what case means.
    if (auto note = ParseNoteName(text))
        return TuneRequest{TuneMode::Note, *note};
    return std::nullopt;
}

std::optional<int> ParseRate(std::string_view text)
{
    const auto v = Digits(text);
    // The range is checked while the number is still 64 bits wide, so the cast to int below loses
    // nothing.
    if (!v || *v < MinExportRate || *v > MaxExportRate)
        return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<int> ParseBits(std::string_view text)
{
    if (text == "8")
        return 8;
    if (text == "16")
        return 16;
    return std::nullopt;
}

std::optional<double> ParseNormalise(std::string_view text)
{
    double db = 0;
    const char* end = text.data() + text.size();
    // The fixed format takes no exponent: "-1e1" stops at the "e", short of the end, and is
    // refused. A leading space or "+" is refused too, and the locale has no effect.
    const auto [at, error] = std::from_chars(text.data(), end, db, std::chars_format::fixed);
    // from_chars also reads "nan"; the range is written as a negated "within" because each
    // comparison with a NaN is false, which refuses it.
    if (text.empty() || error != std::errc() || at != end || !(db >= MinNormalise && db <= 0))
        return std::nullopt;
    return db == 0 ? 0.0 : db; // no -0
}

// Gives the form ParseLoop reads, so points 100 and 200 become "100:200".
std::string LoopText(const LoopRequest& loop)
{
    switch (loop.Mode) {
    case LoopMode::Auto: return "auto";
    case LoopMode::Points: return std::to_string(loop.Points.Start) + ":" + std::to_string(loop.Points.End);
    case LoopMode::Off: break;
    }
    return "off";
}

std::string TuneText(const TuneRequest& tune)
{
    switch (tune.Mode) {
    case TuneMode::Auto: return "auto";
    case TuneMode::Note: return NoteName(tune.Note);
    case TuneMode::Fixed: break;
    }
    return "fixed";
}

// Returns the first problem found, worded with the option's name, or an empty string when there is
// none. `count` is the sample's length in values.
std::string ExportFormatProblem(const ExportFormat& f, std::int64_t count)
{
    if (f.Rate < MinExportRate || f.Rate > MaxExportRate)
        return "--rate " + std::to_string(f.Rate) + " is outside " + std::to_string(MinExportRate) + " to " +
               std::to_string(MaxExportRate) + " Hz";
    if (f.Bits != 8 && f.Bits != 16)
        return "--bits " + std::to_string(f.Bits) + " is neither 8 nor 16";
    if (f.Loop.Mode != LoopMode::Off && !FactsOf(f.Container).HoldsLoop)
        return "--loop: a headerless (raw) file has no place for a loop";
    if (f.Tune.Mode != TuneMode::Fixed && !FactsOf(f.Container).HoldsTuning)
        return "--tune: a headerless (raw) file has no place for a tuning";
    if (f.Zones.On()) {
        const ContainerFacts& c = FactsOf(f.Container);
        // Zones is a null pointer for a container of one sample, so this must come before MaxZones
        // is asked below. The message lists the extensions that do take zones.
        if (!c.Zones) {
            std::string zoned;
            for (const ContainerFacts& other : Containers())
                if (other.Zones)
                    zoned += std::string(zoned.empty() ? "" : ", ") + other.Extension;
            return std::string("--zones: a ") + c.Extension + " file holds one sample" +
                   (zoned.empty() ? std::string() : "; zones go into " + zoned);
        }
        if (f.Zones.Notes.size() > c.Zones->MaxZones())
            return "--zones " + ZonePlanText(f.Zones) + ": " + std::to_string(f.Zones.Notes.size()) + " zones, but " +
                   std::to_string(c.Zones->MaxZones()) + " is the " + c.Extension + " format's limit";
    }
    // Wave is the value HeldBy resets to, so it counts as no request and passes with any
    // container.
    if (f.SfzSamples != SampleContainer::Wave && f.Container != SampleContainer::Sfz)
        return std::string("--sfz-samples: a ") + FactsOf(f.Container).Extension + " file names no sample files";
    if (f.Patch == PatchMode::On && PatchPlaceOf(f) == PatchPlace::None)
        return std::string("--patch: ") + ContainerName(f.Container) + " files have no place for the patch";
    if (f.Loop.Mode == LoopMode::Points) {
        // Checked again because a format need not have come through ParseLoop.
        if (f.Loop.Points.Start < 0 || f.Loop.Points.Start >= f.Loop.Points.End)
            return "--loop " + LoopText(f.Loop) + ": the start must come before the end";
        // The end is exclusive, so it may equal the count: with 1000 values 0:1000 loops the whole
        // sample and 0:1001 is refused.
        if (f.Loop.Points.End > count)
            return "--loop " + LoopText(f.Loop) + " ends past the end of the sample (" + std::to_string(count) +
                   " values)";
    }
    return {};
}

} // namespace tph
