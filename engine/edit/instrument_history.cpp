/*
 * Keeps undo and redo as byte differences between two instrument states. Each step holds runs of
 * offset and length, with the runs' old and new bytes laid end to end, and undoing or redoing
 * copies one of those byte lists over a state. Done splits the deque into steps to undo and steps
 * to redo. Because a step holds nothing about bytes outside its runs, the state handed to Undo,
 * Redo or AmendStep has to be the one the history has reached.
 */
#include "edit/instrument_history.h"

#include "edit/control_table.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace tph {

namespace {

// Comparing and patching raw bytes needs a trivially copyable type. The exact size leaves no
// padding between the record and the tables, whose unspecified bytes could pass for a change.
static_assert(std::is_trivially_copyable_v<InstrumentState>);
static_assert(sizeof(InstrumentState) == InstrumentRecSize + 2 * sizeof(WaveTable));
constexpr std::size_t StateSize = sizeof(InstrumentState);
// Equal bytes shorter than this between two changes stay inside one run:
// a run's own record costs 8 bytes.
constexpr std::size_t JoinGap = 8;

const std::uint8_t* Bytes(const InstrumentState& s) { return reinterpret_cast<const std::uint8_t*>(&s); }
std::uint8_t* Bytes(InstrumentState& s) { return reinterpret_cast<std::uint8_t*>(&s); }

HistoryStep Diff(const InstrumentState& before, const InstrumentState& after)
{
    HistoryStep s;
    const std::uint8_t* b = Bytes(before);
    const std::uint8_t* a = Bytes(after);
    std::size_t i = 0;
    while (i < StateSize) {
        if (b[i] == a[i]) {
            ++i;
            continue;
        }
        // `end` stays one past the last differing byte. Changes at bytes 10 and 15 have four equal
        // bytes between them and give one run {10, 6}; changes at 10 and 19 have eight, so the
        // scan stops and the first run is {10, 1}.
        std::size_t end = i + 1, same = 0;
        for (std::size_t j = end; j < StateSize && same < JoinGap; ++j) {
            if (b[j] == a[j]) {
                ++same;
            } else {
                same = 0;
                end = j + 1;
            }
        }
        s.Runs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end - i)});
        s.Before.insert(s.Before.end(), b + i, b + end);
        s.After.insert(s.After.end(), a + i, a + end);
        i = end;
    }
    return s;
}

void Apply(const HistoryStep& s, const std::vector<std::uint8_t>& bytes, InstrumentState& state)
{
    std::uint8_t* d = Bytes(state);
    // A run does not store where its bytes lie in the list; the lengths are added up instead, so
    // runs and bytes must keep the order Diff gave them.
    std::size_t at = 0;
    for (const HistoryStep::Run& r : s.Runs) {
        std::memcpy(d + r.Offset, bytes.data() + at, r.Length);
        at += r.Length;
    }
}

} // namespace

void RecordStep(InstrumentHistory& h, const InstrumentState& before, const InstrumentState& after, std::string name,
                std::string beforeNote, std::string afterNote)
{
    HistoryStep s = Diff(before, after);
    // Leaving before the resize keeps the steps that can be redone when nothing changed.
    if (s.Runs.empty())
        return;
    s.Name = std::move(name);
    s.BeforeNote = std::move(beforeNote);
    s.AfterNote = std::move(afterNote);
    h.Steps.resize(h.Done);
    h.Steps.push_back(std::move(s));
    while (h.Steps.size() > h.Limit)
        h.Steps.pop_front();
    h.Done = h.Steps.size();
}

void AmendStep(InstrumentHistory& h, const InstrumentState& current, const InstrumentState& after,
               std::string afterNote)
{
    // With steps waiting to be redone, the last one is not the step just done, so nothing is
    // folded.
    if (!CanUndo(h) || h.Done != h.Steps.size())
        return;
    HistoryStep& top = h.Steps.back();
    InstrumentState start = current;
    // Putting the step's old bytes over a copy of `current` rebuilds the state it started from. A
    // byte that went 5 to 7 and now goes to 9 becomes a single change from 5 to 9.
    Apply(top, top.Before, start);
    HistoryStep s = Diff(start, after);
    if (s.Runs.empty()) {
        h.Steps.pop_back();
        h.Done = h.Steps.size();
        return;
    }
    // Diff leaves the texts empty, so name and first note are taken over before `top` is replaced.
    s.Name = std::move(top.Name);
    s.BeforeNote = std::move(top.BeforeNote);
    s.AfterNote = std::move(afterNote);
    top = std::move(s);
}

bool CanUndo(const InstrumentHistory& h) { return h.Done > 0; }
bool CanRedo(const InstrumentHistory& h) { return h.Done < h.Steps.size(); }
const HistoryStep& UndoStep(const InstrumentHistory& h) { return h.Steps[h.Done - 1]; }
const HistoryStep& RedoStep(const InstrumentHistory& h) { return h.Steps[h.Done]; }

bool Undo(InstrumentHistory& h, InstrumentState& state)
{
    if (!CanUndo(h))
        return false;
    // The step to take back is the one below Done, hence the decrement first; Redo applies
    // Steps[Done] and only then counts it.
    --h.Done;
    Apply(h.Steps[h.Done], h.Steps[h.Done].Before, state);
    return true;
}

bool Redo(InstrumentHistory& h, InstrumentState& state)
{
    if (!CanRedo(h))
        return false;
    Apply(h.Steps[h.Done], h.Steps[h.Done].After, state);
    ++h.Done;
    return true;
}

std::size_t StepBytes(const HistoryStep& s)
{
    return sizeof s + s.Name.capacity() + s.BeforeNote.capacity() + s.AfterNote.capacity() +
           s.Runs.capacity() * sizeof(HistoryStep::Run) + s.Before.capacity() + s.After.capacity();
}

std::size_t HistoryBytes(const InstrumentHistory& h)
{
    std::size_t n = sizeof h;
    for (const HistoryStep& s : h.Steps)
        n += StepBytes(s);
    return n;
}

std::string ChangeName(const InstrumentState& before, const InstrumentState& after)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(&before.Instrument);
    const auto* a = reinterpret_cast<const std::uint8_t*>(&after.Instrument);
    const char* title = nullptr;
    // Keeps the first title offered and tells whether a later one has the same text.
    auto note = [&title](const char* t) {
        if (!title)
            title = t;
        return title == t || std::strcmp(title, t) == 0;
    };
    for (std::size_t i = 0; i < InstrumentRecSize; ++i) {
        if (a[i] == b[i])
            continue;
        const ControlEntry* c = ControlAt(i);
        if (!note(c ? c->Title : "Changes"))
            return "Changes";
    }
    // A table alone changes through the shape editor; with its kind, through
    // the waveform menu.
    const char* waveform[2] = {"Oscillator 1 Waveform", "Oscillator 2 Waveform"};
    const char* shape[2] = {"Oscillator 1 Shape", "Oscillator 2 Shape"};
    const WaveTable* tb[2] = {&before.WaveTable1, &before.WaveTable2};
    const WaveTable* ta[2] = {&after.WaveTable1, &after.WaveTable2};
    for (int osc = 0; osc < 2; ++osc) {
        if (*tb[osc] == *ta[osc])
            continue;
        // The kind's byte has already named this action, and the new table is part of it.
        if (title && std::strcmp(title, waveform[osc]) == 0)
            continue;
        if (!note(shape[osc]))
            return "Changes";
    }
    return title ? title : "Changes";
}

} // namespace tph
