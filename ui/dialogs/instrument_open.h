// What File > Open Instrument lists: instrument files, then the samples that
// may carry their patch (see formats/patch_reader.h), then all files.
#pragma once

#include <QStringList>

QStringList InstrumentFilters();
