// Tracker note names: "C-4", "C#4", "A-4" (octave 0 to 9), the pitch of
// MIDI note 60 being C-4.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tph {

// "A-4" -> 69; also "a4", "Db3" (flat) and "C#3", from C-0 (12) to G-9
// (127). nullopt for anything else.
std::optional<int> ParseNoteName(std::string_view text);
std::string NoteName(int midiNote); // 69 -> "A-4", 61 -> "C#4"

} // namespace tph
