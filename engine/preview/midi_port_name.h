// Finding a MIDI port again by its name. An ALSA sequencer port's name ends
// in its client and port numbers (" 24:0"), which a keyboard plugged in again
// may not get again; a JACK port's name has none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tph {

// The name without a trailing " client:port"; any other name as it is.
std::string WithoutPortNumbers(std::string_view name);

// The index in `names` of the port `wanted`: the one of that very name, else
// the first that differs from it only in the numbers; -1 when none.
int FindPort(const std::vector<std::string>& names, std::string_view wanted);

} // namespace tph
