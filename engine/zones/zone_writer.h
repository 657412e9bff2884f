// What a container of many samples gives: the whole instrument written under
// one name (one file, or a text file and the folder of samples it names).
#pragma once

#include "core/instrument.h"

#include <cstddef>
#include <string>

namespace tph {

struct ZoneSet;

class ZoneContainerWriter {
public:
    // The most zones the container holds.
    virtual std::size_t MaxZones() const = 0;
    // Writes `zones` under `path`; what is written appears only when all
    // of it is complete (files/out_file.h). Raises RuntimeError before
    // anything is written for a set the container cannot hold, InOutError
    // for the file system's faults.
    virtual void Write(const std::string& path, const ZoneSet& zones, const TInstrumentRec& Instrument) const = 0;

protected:
    ~ZoneContainerWriter() = default;
};

} // namespace tph
