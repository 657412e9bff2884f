// The writer of each container, each defined in its container's own file;
// the container table lists them.
#pragma once

namespace tph {

class ContainerWriter;

const ContainerWriter& RawWriter();
const ContainerWriter& WaveWriter();
const ContainerWriter& XIWriter();

} // namespace tph
