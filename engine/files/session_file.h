// The last session's file: the whole instrument (record and both tables),
// so reopening it gives back a shape edit or a custom wave as well.
#pragma once

#include "core/instrument_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tph {

// "TPHSESS1", the 456-byte record, then both tables as 32-bit
// little-endian entries.
std::vector<std::uint8_t> EncodeSession(const InstrumentState& s);
// Why the bytes are not a session, or the state they hold.
std::optional<InstrumentState> DecodeSession(const std::vector<std::uint8_t>& bytes, std::string& why);

} // namespace tph
