// The writer of each container, each defined in its container's own file;
// the container table lists them.
#pragma once

namespace tph {

class ContainerWriter;
class ZoneContainerWriter;

const ContainerWriter& RawWriter();
const ContainerWriter& WaveWriter();
const ContainerWriter& XIWriter();
// A sample per zone, each with its own loop and tuning; the 96-note map
// (C-0 to B-7) plays each key's nearest zone (KeyMap).
const ZoneContainerWriter& XIZoneWriter();
const ContainerWriter& ItiWriter();
const ZoneContainerWriter& ItiZoneWriter();
const ContainerWriter& FlacWriter();
const ContainerWriter& OggWriter();
// SFZ and SoundFont 2 hold zones only; their single-sample writer refuses.
const ContainerWriter& ZonesOnlyWriter();
const ZoneContainerWriter& SfzWriter();
const ZoneContainerWriter& Sf2Writer();

} // namespace tph
