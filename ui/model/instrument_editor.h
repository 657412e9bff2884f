// The instrument being edited — the record, both oscillators' tables and the
// captions that name their waveforms — and the only way to change it. Every
// window edits through here and hears of every change once, at the end of
// the action that made it, with the name of the step.
#pragma once

#include "core/instrument_state.h"
#include "dsp/real48.h"
#include "edit/control_table.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class InstrumentEditor : public QObject {
    Q_OBJECT
public:
    explicit InstrumentEditor(QObject* parent = nullptr);
    ~InstrumentEditor() override;

    const tph::InstrumentState& State() const { return state_; }
    const tph::TInstrumentRec& Instrument() const { return state_.Instrument; }
    const tph::WaveTable& Table(int osc) const { return osc == 2 ? state_.WaveTable2 : state_.WaveTable1; }
    // What the main window shows as the oscillator's waveform.
    const QString& Caption(int osc) const { return captions_[osc == 2 ? 1 : 0]; }
    // The state everyone has been told of.
    const tph::InstrumentState& Told() const { return told_; }

    // A field as its control writes it: a 6-byte real rounded from `value`,
    // milliseconds from seconds, a flag or a byte as given.
    void Set(tph::ControlId control, long double value);
    // The field's bytes exactly (a copy from another field).
    void Set(tph::ControlId control, const tph::Real48& value);
    // A name field (the instrument's, a custom wave's file): its length byte
    // and characters, the rest of the field kept.
    void SetText(tph::ControlId control, std::string_view text);
    // Builds the oscillator's table for `kind` from its fields and shows the
    // kind's caption; raises with nothing changed when the build fails.
    void SetWave(int osc, std::uint8_t kind);
    // The same without the caption.
    void BuildWave(int osc, std::uint8_t kind);
    // A custom wave read from `file`: its table and caption.
    void SetCustomWave(int osc, std::string_view file, const tph::WaveTable& table, const QString& caption);
    void SetTable(int osc, const tph::WaveTable& table);
    void SetCaption(int osc, const QString& caption);
    void SetRecord(const tph::TInstrumentRec& rec);

    // The whole state at once, told at once as the step `stepName`. The
    // captions are the given ones, or each kind's own (kept where a kind has
    // none). Controls that follow the state are set while Replaced is sent;
    // what their handlers write is then replaced by `state` exactly.
    void Replace(const tph::InstrumentState& state, const std::string& stepName,
                 const std::array<QString, 2>* captions = nullptr);
    bool Replacing() const { return replacing_; }
    // Puts back what a command that failed had changed (`state` and the
    // captions as it found them), with no notice and no step; the controls
    // follow as for Replace.
    void Revert(const tph::InstrumentState& state, const std::array<QString, 2>& captions);

    // Names what the current action changes (a command's name rather than
    // the controls it moved).
    void NameStep(const std::string& stepName) { stepName_ = stepName; }

    // A gesture of the user's — a slider held down, typing into a box, a
    // dialog that edits a copy — makes one step of all it changes, from its
    // beginning to its end. A new one from another source ends the open one,
    // but not a held one, which also keeps the whole state from being
    // replaced meanwhile and names its step itself.
    void BeginGesture(const QObject* source);
    void BeginHeldGesture(const QObject* source, const std::string& stepName);
    // Ends the source's gesture once the action under way is complete (at
    // once outside of any).
    void EndGesture(const QObject* source);
    // The open gesture's number, new for each gesture; 0 for none.
    std::uint64_t Gesture() const { return gesture_; }
    bool Held() const { return held_; }

    // Tells of what changed since the last notice, now.
    void Flush();

signals:
    void Changed(const tph::InstrumentState& before, const tph::InstrumentState& after, const std::string& step);
    void Replaced();
    void CaptionsChanged();
    void HeldChanged();

private:
    std::uint8_t* Field(tph::ControlId control);

    tph::InstrumentState state_;
    tph::InstrumentState told_;
    std::array<QString, 2> captions_;
    std::string stepName_;
    bool replacing_ = false;
    void CloseGesture();

    const QObject* gestureSource_ = nullptr;
    std::uint64_t gesture_ = 0;
    std::uint64_t gestures_ = 0;
    bool held_ = false;
    bool ending_ = false; // at the end of the action under way
    std::string heldName_;
    std::function<void()> previousHook_;
};
