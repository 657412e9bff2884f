/*
 * Compares the shared instrument with a kept copy at the end of each action and emits Changed when
 * they differ.
 */
#include "edit/instrument_watch.h"

#include "dialogs/error_box.h"

#include <utility>

tph::InstrumentState CaptureState(const Program& prog)
{
    return {prog.Instrument, prog.WaveTable1, prog.WaveTable2};
}

InstrumentWatch::InstrumentWatch(Program& prog, QObject* parent)
    : QObject(parent), prog_(prog), last_(CaptureState(prog))
{
    // The hook found here still runs, after the check, and the destructor puts it back, so nested
    // watches must go in reverse order of creation.
    previousHook_ = SetActionEndHook([this] {
        Check();
        if (previousHook_)
            previousHook_();
    });
}

InstrumentWatch::~InstrumentWatch() { SetActionEndHook(std::move(previousHook_)); }

void InstrumentWatch::Check()
{
    tph::InstrumentState now = CaptureState(prog_);
    if (tph::SameState(now, last_))
        return;
    // last_ is renewed before the signal, so a listener that calls Check again is not told twice.
    const tph::InstrumentState before = std::exchange(last_, std::move(now));
    emit Changed(before, last_);
}

void InstrumentWatch::Accept() { last_ = CaptureState(prog_); }
