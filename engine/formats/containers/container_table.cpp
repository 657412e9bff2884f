/*
 * Keeps the facts of every container in one static table and answers the lookups by searching it,
 * whether by enum value, by name or by file extension. The names shown to the user and the dialog
 * texts come from the same rows. Names in the table must be lower case, because ContainerNamed
 * lowers what it is given and then compares exactly.
 */
#include "formats/containers/container_table.h"

#include "formats/containers/container_writers.h"

namespace tph {

namespace {

// Changes ASCII letters only, without regard to the locale; other bytes pass through.
std::string Cased(std::string_view s, bool upper)
{
    std::string r(s);
    for (char& c : r) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

} // namespace

std::span<const ContainerFacts> Containers()
{
    // Built on the first call and kept until the program ends, so spans and references into it
    // stay valid. The rows follow the dialog, not the enum, so an enum value must not be used as
    // an index. Rows that stop early take the defaults: no patch, not zones only.
    static const ContainerFacts table[] = {
        {SampleContainer::Raw, "raw", ".raw", "16 Bit Integer RAW Format", false, false, RawWriter(), nullptr},
        {SampleContainer::XI, "xi", ".xi", "FastTracker Instrument", true, true, XIWriter(), &XIZoneWriter()},
        {SampleContainer::Wave, "wav", ".wav", "Microsoft Wave", true, true, WaveWriter(), nullptr, PatchPlace::WhenAsked},
        {SampleContainer::Iti, "iti", ".iti", "Impulse Tracker Instrument", true, true, ItiWriter(), &ItiZoneWriter()},
        {SampleContainer::Flac, "flac", ".flac", "FLAC Lossless Audio", true, true, FlacWriter(), nullptr, PatchPlace::ByDefault},
        {SampleContainer::Ogg, "ogg", ".ogg", "Ogg Vorbis", true, true, OggWriter(), nullptr, PatchPlace::ByDefault},
        {SampleContainer::Sfz, "sfz", ".sfz", "SFZ Instrument", true, true, ZonesOnlyWriter(), &SfzWriter(), PatchPlace::None, true},
        {SampleContainer::Sf2, "sf2", ".sf2", "SoundFont 2", true, true, ZonesOnlyWriter(), &Sf2Writer(), PatchPlace::None, true},
    };
    return table;
}

const ContainerFacts& FactsOf(SampleContainer c)
{
    for (const ContainerFacts& f : Containers())
        if (f.Container == c)
            return f;
    // A value without a row gets the first one, raw.
    return Containers().front();
}

std::optional<SampleContainer> ContainerNamed(std::string_view name)
{
    const std::string n = Cased(name, false);
    for (const ContainerFacts& c : Containers())
        if (n == c.Name)
            return c.Container;
    return std::nullopt;
}

const char* ContainerName(SampleContainer c) { return FactsOf(c).Name; }

std::string ContainerNames()
{
    const auto all = Containers();
    std::string names;
    // The last name is joined with " or ", the others with commas: "raw, xi, ..., sfz or sf2".
    for (std::size_t i = 0; i < all.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i].Name;
    return names;
}

std::optional<SampleContainer> ContainerOfFileName(std::string_view path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "dir.v2/y" has its dot at 3 and its slash
    // at 6, so it names no container.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    return ContainerNamed(path.substr(dot + 1));
}

const char* ContainerExtension(SampleContainer c) { return FactsOf(c).Extension; }

std::string DialogFilter(const ContainerFacts& c)
{
    return std::string(c.Description) + " (*" + DialogExtension(c) + ")";
}

std::string DialogExtension(const ContainerFacts& c) { return Cased(c.Extension, true); }

} // namespace tph
