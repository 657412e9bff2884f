/*
 * Keeps a working state beside a copy of the state last told, and turns the difference between
 * them into Changed signals. The setters write only to the working state; a hook run at the end of
 * an action calls Flush, which compares the two and names the step. Replace tells its change
 * itself, while Revert puts a state back without telling. A gesture gives one number to the
 * actions that belong together, and a held one refuses Replace until it ends.
 */
#include "model/instrument_editor.h"

#include "dialogs/error_box.h"
#include "dsp/wave_kind.h"
#include "edit/instrument_history.h"

#include <cstring>
#include <utility>

using namespace tph;

namespace {
QString CaptionOf(std::uint8_t kind, const QString& otherwise)
{
    // A kind may have no caption (null). SetWave and Replace pass the caption now shown as the
    // fallback, so it then stays.
    const char* c = LabelCaption(kind);
    return c ? QString::fromLatin1(c) : otherwise;
}
} // namespace

InstrumentEditor::InstrumentEditor(QObject* parent) : QObject(parent)
{
    captions_ = {CaptionOf(wkNone, {}), CaptionOf(wkNone, {})};
    // The hook found in place is kept and run after Flush, and the destructor puts it back.
    // Editors alive together must therefore go in the reverse order of their making.
    previousHook_ = SetActionEndHook([this] {
        Flush();
        if (previousHook_)
            previousHook_();
    });
}

InstrumentEditor::~InstrumentEditor() { SetActionEndHook(std::move(previousHook_)); }

// Points into the working record: a write through it counts at once but is told only by the next
// Flush.
std::uint8_t* InstrumentEditor::Field(ControlId control) { return FieldBytes(Control(control), state_.Instrument); }

void InstrumentEditor::Set(ControlId control, long double value)
{
    const ControlEntry& c = Control(control);
    if (c.Type == FieldType::Milliseconds) {
        // Seconds come in and whole milliseconds are stored: 0.25 gives 250. The bytes are copied
        // because the field is known only by its address, not as an integer.
        const std::int32_t ms = Round(value * 1000);
        std::memcpy(Field(control), &ms, sizeof ms);
    } else if (c.Size == sizeof(Real48)) {
        const Real48 r = ToReal48(value);
        std::memcpy(Field(control), &r, sizeof r);
    } else if (c.Size == 1) {
        *Field(control) = static_cast<std::uint8_t>(value);
    }
}

void InstrumentEditor::Set(ControlId control, const Real48& value)
{
    // A field of another size is left alone; six bytes written there would run into its neighbours
    // or fall short.
    if (Control(control).Size == sizeof value)
        std::memcpy(Field(control), &value, sizeof value);
}

void InstrumentEditor::SetText(ControlId control, std::string_view text)
{
    TInstrumentRec& r = state_.Instrument;
    switch (control) {
    case ControlId::InstrName: r.InstrName.assign(text); break;
    case ControlId::Osc1CustomFile: r.Osc1CustomFile.assign(text); break;
    case ControlId::Osc2CustomFile: r.Osc2CustomFile.assign(text); break;
    default: break;
    }
}

void InstrumentEditor::BuildWave(int osc, std::uint8_t kind)
{
    WaveTable& table = osc == 2 ? state_.WaveTable2 : state_.WaveTable1;
    // The table is built before the kind is written, so a build that throws leaves the old kind in
    // the record and SetWave never reaches the caption.
    BuildWaveTable(state_.Instrument, osc, kind, table);
    Osc(state_.Instrument, osc).Kind = kind;
}

void InstrumentEditor::SetWave(int osc, std::uint8_t kind)
{
    BuildWave(osc, kind);
    SetCaption(osc, CaptionOf(kind, Caption(osc)));
}

void InstrumentEditor::SetCustomWave(int osc, std::string_view file, const WaveTable& table, const QString& caption)
{
    OscFields o = Osc(state_.Instrument, osc);
    o.CustomFile.assign(file);
    SetTable(osc, table);
    o.Kind = wkCustom;
    SetCaption(osc, caption);
}

void InstrumentEditor::SetTable(int osc, const WaveTable& table)
{
    (osc == 2 ? state_.WaveTable2 : state_.WaveTable1) = table;
}

void InstrumentEditor::SetCaption(int osc, const QString& caption)
{
    QString& c = captions_[osc == 2 ? 1 : 0];
    if (c == caption)
        return;
    c = caption;
    emit CaptionsChanged();
}

// Only the record changes; both tables and captions stay, and the caller must bring them in line
// if the waveforms differ.
void InstrumentEditor::SetRecord(const TInstrumentRec& rec) { state_.Instrument = rec; }

void InstrumentEditor::BeginGesture(const QObject* source)
{
    // Repeated calls from one source keep the number, so a whole drag is one step. If that
    // source's end is still waiting, a new gesture starts instead: number 4, ended and begun again
    // within one action, becomes 5.
    if (held_ || (source == gestureSource_ && !ending_))
        return;
    gestureSource_ = source;
    gesture_ = ++gestures_;
    ending_ = false;
}

void InstrumentEditor::BeginHeldGesture(const QObject* source, const std::string& stepName)
{
    if (held_ && gestureSource_ == source) {
        heldName_ = stepName; // the same dialog, now for another oscillator
        return;
    }
    gestureSource_ = source;
    gesture_ = ++gestures_;
    ending_ = false;
    held_ = true;
    heldName_ = stepName;
    emit HeldChanged();
}

void InstrumentEditor::EndGesture(const QObject* source)
{
    // A late end from a source whose gesture another has replaced must not close the newer one.
    if (source != gestureSource_)
        return;
    // Within an action the close waits for Flush, which sends Changed first, so that its receivers
    // can still read the gesture's number and a held name still applies.
    if (::detail::GuardDepth::depth > 0)
        ending_ = true;
    else
        CloseGesture();
}

void InstrumentEditor::CloseGesture()
{
    // Remembered here because the signal goes out last, when every field is reset and a receiver
    // sees no open gesture.
    const bool wasHeld = std::exchange(held_, false);
    gestureSource_ = nullptr;
    gesture_ = 0;
    ending_ = false;
    heldName_.clear();
    if (wasHeld)
        emit HeldChanged();
}

void InstrumentEditor::Revert(const InstrumentState& state, const std::array<QString, 2>& captions)
{
    state_ = state;
    for (int osc = 1; osc <= 2; ++osc)
        SetCaption(osc, captions[osc - 1]);
    replacing_ = true;
    try {
        emit Replaced();
    } catch (...) {
        // It showed before the command began; the state comes back regardless.
    }
    // Set a second time because handlers that ran during Replaced may have written their controls'
    // values into the state. told_ is not touched, so going back to the told state leaves Flush
    // nothing to tell.
    state_ = state;
    replacing_ = false;
    stepName_.clear();
}

void InstrumentEditor::Replace(const InstrumentState& state, const std::string& stepName,
                               const std::array<QString, 2>* captions)
{
    if (held_)
        return;
    Flush(); // what was not yet told is a step of its own
    CloseGesture();
    const InstrumentState before = state_;
    state_ = state;
    for (int osc = 1; osc <= 2; ++osc)
        SetCaption(osc, captions ? (*captions)[osc - 1]
                                 : CaptionOf(osc == 1 ? state.Instrument.Osc1Kind : state.Instrument.Osc2Kind,
                                             Caption(osc)));
    replacing_ = true;
    try {
        emit Replaced();
    } catch (...) {
        // The new state stands even when a handler throws, but told_ stays behind: the next Flush
        // tells the change unless Revert takes it back first.
        state_ = state;
        replacing_ = false;
        throw;
    }
    state_ = state;
    replacing_ = false;
    // Brought level before the signal, so that the Flush at the end of this action does not tell
    // the same change again.
    told_ = state_;
    stepName_.clear();
    if (!SameState(before, state_))
        emit Changed(before, state_, stepName);
}

void InstrumentEditor::Flush()
{
    // The controls' own handlers while they follow a replaced state are no
    // step of anyone's.
    if (replacing_)
        return;
    // The name is taken even if nothing changed, or it would stick to a later action. A held
    // gesture's name goes before it.
    std::string name = std::exchange(stepName_, std::string());
    if (held_)
        name = heldName_;
    if (!SameState(state_, told_)) {
        // told_ moves on before the signal, so a Flush called by a receiver finds no difference.
        // Without a given name, the step is named from the two states.
        const InstrumentState before = std::exchange(told_, state_);
        if (name.empty())
            name = ChangeName(before, told_);
        emit Changed(before, told_, name);
    }
    if (ending_)
        CloseGesture();
}
