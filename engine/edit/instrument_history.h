// The undo history of the instrument: one step per action of the user's,
// each kept as the bytes it changed (before and after), so a slider step
// costs a few dozen bytes and only a new waveform costs a table's worth.
#pragma once

#include "core/instrument_state.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tph {

struct HistoryStep {
    std::string Name; // "Oscillator 1 Frequency", "Open Instrument"
    // What the windows show that the state does not hold (the waveforms'
    // names), before and after.
    std::string BeforeNote, AfterNote;
    struct Run {
        std::uint32_t Offset, Length;
    };
    std::vector<Run> Runs;
    std::vector<std::uint8_t> Before, After; // the runs' bytes, one after another
};

struct InstrumentHistory {
    std::deque<HistoryStep> Steps;
    std::size_t Done = 0;     // Steps[0, Done) can be undone, the rest redone
    std::size_t Limit = 200;  // the oldest steps go beyond this many
};

// Records the change from `before` to `after` as a new step, dropping the
// steps that could have been redone. Nothing is recorded when they are equal.
void RecordStep(InstrumentHistory& h, const InstrumentState& before, const InstrumentState& after, std::string name,
                std::string beforeNote = {}, std::string afterNote = {});
// Folds a further change into the last step (a slider still being dragged):
// `current` is the state that step ended in, `after` the new one. A step
// that comes back to where it started is dropped.
void AmendStep(InstrumentHistory& h, const InstrumentState& current, const InstrumentState& after,
               std::string afterNote = {});

bool CanUndo(const InstrumentHistory& h);
bool CanRedo(const InstrumentHistory& h);
// The step that Undo or Redo would take back or do again; only when possible.
const HistoryStep& UndoStep(const InstrumentHistory& h);
const HistoryStep& RedoStep(const InstrumentHistory& h);
// Turns `state` (the one the history has reached) into the one before the
// last step, or after the next one. False when there is none.
bool Undo(InstrumentHistory& h, InstrumentState& state);
bool Redo(InstrumentHistory& h, InstrumentState& state);

// Bytes one step holds, its own record included.
std::size_t StepBytes(const HistoryStep& s);
std::size_t HistoryBytes(const InstrumentHistory& h);

// The name a change gets from the fields it touched: the control's name when
// one control's field (or one oscillator's waveform or shape) changed,
// otherwise "Changes".
std::string ChangeName(const InstrumentState& before, const InstrumentState& after);

} // namespace tph
