// Which notes a multi-sample instrument is rendered at: one zone each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tph {

constexpr int MinZoneStep = 1;
constexpr int MaxZoneStep = 24;
constexpr int DefaultZoneStep = 6;

// Notes as MIDI numbers (60 = C-4), rising, each once; empty: zones off.
struct ZonePlan {
    std::vector<int> Notes;
    bool On() const { return !Notes.empty(); }
    friend bool operator==(const ZonePlan&, const ZonePlan&) = default;
};

// Every `step` semitones from low, none above high.
ZonePlan ZoneRange(int low, int high, int step = DefaultZoneStep);

// "LOW:HIGH[/STEP]" (STEP 1 to 24, 6 when left out), a list "C-2,C-3,G-3"
// (any order; each note once) or "off"; notes as ParseNoteName reads them.
// nullopt for anything else, and for a range whose low note lies above its
// high one.
std::optional<ZonePlan> ParseZonePlan(std::string_view text);
// The text ParseZonePlan reads back: a range where the notes are evenly
// spaced, else the list; "off" for no zones.
std::string ZonePlanText(const ZonePlan& plan);

} // namespace tph
