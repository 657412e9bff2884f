// tessaphon-render's options for the sample file's rate, depth, loop,
// tuning and zones, turned into the engine's ExportFormat.
#pragma once

#include "formats/export_format.h"

#include <cstdint>
#include <string>
#include <string_view>

struct ExportOptions {
    tph::ExportFormat format; // its container is set per output file

    tph::ExportFormat For(tph::SampleContainer container) const
    {
        tph::ExportFormat f = format;
        f.Container = container;
        return f;
    }
};

// --loop, --tune, --rate, --bits, --normalise, --zones, --sfz-samples:
// options that take a value.
bool IsExportOption(std::string_view name);
// --dither, --trim, --patch, --no-patch: options without one.
bool IsExportFlag(std::string_view name);
// Takes one option's value; gives the usage error's text, or "" when fine.
std::string TakeExportOption(ExportOptions& options, std::string_view name, std::string_view value);
std::string TakeExportFlag(ExportOptions& options, std::string_view name);
// Options that do not go together, once all are taken; "" when none.
std::string ExportOptionsProblem(const ExportOptions& options);

// The options' lines of --help.
extern const char* const ExportHelpText;
