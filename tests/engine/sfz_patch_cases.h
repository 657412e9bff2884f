// Which sample files of an SFZ carry the patch, for each container they
// may be in and patch mode: as single samples of that container do.
#pragma once

#include "formats/containers/container_table.h"
#include "formats/export_format.h"

#include <string>

namespace tph::fixtures {

struct SfzPatchCase {
    SampleContainer files;
    PatchMode mode;
    bool carries;

    ExportFormat Format() const
    {
        ExportFormat f;
        f.Container = SampleContainer::Sfz;
        f.SfzSamples = files;
        f.Patch = mode;
        return f;
    }
    std::string Name() const { return std::string(ContainerName(files)) + " " + std::to_string(static_cast<int>(mode)); }
};

inline constexpr SfzPatchCase SfzPatchCases[] = {
    {SampleContainer::Wave, PatchMode::Default, false}, {SampleContainer::Wave, PatchMode::On, true},
    {SampleContainer::Flac, PatchMode::Default, true},  {SampleContainer::Ogg, PatchMode::Off, false},
};

} // namespace tph::fixtures
