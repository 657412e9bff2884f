// --manifest: one JSON line for each sample file a run wrote, with what
// made it and what it holds, so that a set of renderings describes itself.
#pragma once

#include "core/instrument.h"
#include "formats/export_format.h"
#include "formats/sample_facts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ManifestEntry {
    std::string File;
    std::optional<std::string> Instrument; // the instrument file, if there is one
    std::optional<std::uint64_t> Seed;     // of a random or varied instrument
    tph::SampleContainer Container = tph::SampleContainer::Wave;
    tph::TInstrumentRec Record;            // as rendered, with --length applied
    tph::SampleFacts Facts;
};

// The entry's line, without the line break.
std::string ManifestLine(const ManifestEntry& entry);

// The lines in the order given, written as one file that appears only when
// complete (raises tph::InOutError).
void WriteManifest(const std::string& path, const std::vector<ManifestEntry>& entries);
