// The writer of each container, each defined in its container's own file;
// the container table lists them.
#pragma once

namespace tph {

class ContainerWriter;
class ZoneContainerWriter;

const ContainerWriter& RawWriter();
const ContainerWriter& WaveWriter();
const ContainerWriter& XIWriter();
const ContainerWriter& ItiWriter();
const ZoneContainerWriter& ItiZoneWriter();
const ContainerWriter& FlacWriter();
const ContainerWriter& OggWriter();

} // namespace tph
