/*
 * Turns zone texts into sorted lists of MIDI notes and back. ParseZonePlan treats text with a
 * colon as a range, expanded by ZoneRange, and other text except "off" as a comma-separated list.
 * ZonePlanText picks the range form only when the parser would accept its step.
 */
#include "zones/zone_plan.h"

#include "core/note_name.h"
#include "core/whole_number.h"

#include <algorithm>

namespace tph {

namespace {

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::optional<int> Note(std::string_view s) { return ParseNoteName(Trimmed(s)); }

} // namespace

ZonePlan ZoneRange(int low, int high, int step)
{
    ZonePlan plan;
    // A step of zero or less would keep the loop below from ever passing high.
    if (step < 1)
        return plan;
    // High is a limit, not a promised zone: 48 to 60 by 5 gives 48, 53 and 58.
    for (int note = low; note <= high; note += step)
        plan.Notes.push_back(note);
    return plan;
}

std::optional<ZonePlan> ParseZonePlan(std::string_view text)
{
    text = Trimmed(text);
    // Setting bit 0x20 folds the letters to lower case, so "OFF" and "Off" match too.
    if (text.size() == 3 && (text[0] | 0x20) == 'o' && (text[1] | 0x20) == 'f' && (text[2] | 0x20) == 'f')
        return ZonePlan{};
    const auto colon = text.find(':');
    if (colon != std::string_view::npos) {
        std::string_view rest = text.substr(colon + 1);
        int step = DefaultZoneStep;
        const auto slash = rest.find('/');
        if (slash != std::string_view::npos) {
            const auto s = ParseWholeNumber(Trimmed(rest.substr(slash + 1)), MaxZoneStep);
            if (!s || *s < MinZoneStep)
                return std::nullopt;
            step = static_cast<int>(*s);
            rest = rest.substr(0, slash);
        }
        const auto low = Note(text.substr(0, colon));
        const auto high = Note(rest);
        if (!low || !high || *low > *high)
            return std::nullopt;
        return ZoneRange(*low, *high, step);
    }
    ZonePlan plan;
    std::size_t from = 0;
    for (;;) {
        const auto comma = text.find(',', from);
        const auto note = Note(text.substr(from, comma == std::string_view::npos ? text.npos : comma - from));
        if (!note)
            return std::nullopt;
        plan.Notes.push_back(*note);
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    // The sort must come first, since unique drops only neighbouring duplicates: 60,48,60 becomes
    // 48,60,60 and then 48,60.
    std::sort(plan.Notes.begin(), plan.Notes.end());
    plan.Notes.erase(std::unique(plan.Notes.begin(), plan.Notes.end()), plan.Notes.end());
    return plan;
}

std::string ZonePlanText(const ZonePlan& plan)
{
    const std::vector<int>& n = plan.Notes;
    if (n.empty())
        return "off";
    if (n.size() >= 2) {
        const int step = n[1] - n[0];
        // Two notes are enough for a range if their gap is allowed: 36 and 48 give "C-2:C-3/12",
        // while 36 and 66, 30 apart, are written as a list.
        bool even = step >= MinZoneStep && step <= MaxZoneStep;
        for (std::size_t i = 2; even && i < n.size(); ++i)
            even = n[i] - n[i - 1] == step;
        if (even)
            return NoteName(n.front()) + ":" + NoteName(n.back()) + "/" + std::to_string(step);
    }
    std::string text;
    for (const int note : n) {
        if (!text.empty())
            text += ",";
        text += NoteName(note);
    }
    return text;
}

} // namespace tph
