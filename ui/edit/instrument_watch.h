// Notices when the instrument the windows share has changed: once at the end
// of each action of the user's (a slider step, a menu command, a dialog's
// OK), whichever window the action came from.
#pragma once

#include "core/instrument_state.h"
#include "edit/program.h"

#include <QObject>

#include <functional>

tph::InstrumentState CaptureState(const Program& prog);

class InstrumentWatch : public QObject {
    Q_OBJECT
public:
    // Takes the program's state as it is now as the state last seen, and
    // looks again after every action from then on.
    explicit InstrumentWatch(Program& prog, QObject* parent = nullptr);
    ~InstrumentWatch() override;

    const tph::InstrumentState& Last() const { return last_; }

    // Looks now; emits Changed when the state differs from the last one seen.
    void Check();
    // Takes the state as it is now as seen, without telling anyone: for a
    // listener that sets the state itself (undo, say).
    void Accept();

signals:
    void Changed(const tph::InstrumentState& before, const tph::InstrumentState& after);

private:
    Program& prog_;
    tph::InstrumentState last_;
    std::function<void()> previousHook_;
};
