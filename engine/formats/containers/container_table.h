// The sample file containers and what each one holds.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tph {

enum class SampleContainer { Wave, Raw, XI, Iti, Flac, Ogg, Sfz, Sf2 };

class ContainerWriter;
class ZoneContainerWriter;

// Whether a container's files carry the patch they were rendered from (see
// patch_chunk.h): never, only when asked, or unless asked not to.
enum class PatchPlace { None, WhenAsked, ByDefault };

struct ContainerFacts {
    SampleContainer Container;
    const char* Name;        // as tessaphon-render's --format takes it
    const char* Extension;   // the save dialog appends it in capitals
    const char* Description; // the save dialog's name for it
    bool HoldsLoop;
    bool HoldsTuning;
    const ContainerWriter& Writer;    // for a container of zones only, ZonesOnlyWriter()
    const ZoneContainerWriter* Zones; // for the containers of many samples
    PatchPlace Patch = PatchPlace::None;
    bool ZonesOnly = false; // a single sample goes in as one zone
};

// In the order of the save dialog's filters.
std::span<const ContainerFacts> Containers();
const ContainerFacts& FactsOf(SampleContainer c);

// "wav", "raw", "xi", "iti", "flac", "ogg", "sfz", "sf2" in any case.
std::optional<SampleContainer> ContainerNamed(std::string_view name);
// The container a file name's extension names ("x.WAV", "dir.v2/y.xi"), if any.
std::optional<SampleContainer> ContainerOfFileName(std::string_view path);
const char* ContainerName(SampleContainer c);      // "wav"
std::string ContainerNames();                      // "raw, xi, wav, flac or ogg"
const char* ContainerExtension(SampleContainer c); // ".wav"

std::string DialogFilter(const ContainerFacts& c);    // "Microsoft Wave (*.WAV)"
std::string DialogExtension(const ContainerFacts& c); // ".WAV"

} // namespace tph
