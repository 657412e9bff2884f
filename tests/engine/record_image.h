// A record's bytes, so that records compare whole, gaps and all.
#pragma once

#include "core/instrument.h"
#include "test_files.h"

#include <cstring>

namespace tph::test {

inline Bytes Image(const TInstrumentRec& r)
{
    Bytes b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

} // namespace tph::test
