// The headerless file: the data alone, signed, with no place for a loop or
// a tuning.
#pragma once

#include "formats/containers/container_writer.h"
#include "formats/containers/container_writers.h"
