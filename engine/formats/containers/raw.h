// The headerless file: the data alone, signed, with no place for a loop or
// a tuning.
#pragma once

#include "formats/containers/container_writer.h"

namespace tph {

const ContainerWriter& RawWriter();

} // namespace tph
