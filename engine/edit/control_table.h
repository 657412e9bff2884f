// Every control that edits a field of the record: its range, its step and
// scaling, and the name the Edit menu gives a change to it. The main window,
// the undo names, randomise and mutate all read this one table.
#pragma once

#include "core/instrument.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tph {

enum class FieldType : std::uint8_t {
    Real,         // a Real48 := (p - Origin) x Step + Base
    Milliseconds, // an int32 := Round(RoundReal48(p x Step) x 1000), Step in seconds
    Flag,         // a Boolean, from a check box
    Other,        // an edit box, a menu or a dialog: no slider mapping
};

// How randomise and mutate move through a slider's useful range.
enum class Scaling : std::uint8_t { Linear, Logarithmic };

// One per entry, in the table's order, named for the record's field.
enum class ControlId : std::uint8_t {
    Osc1Freq, Osc2Freq, Osc1Ampl, Osc2Ampl,
    Osc1EnvOn, Osc1Attack, Osc1Decay, Osc2EnvOn, Osc2Attack, Osc2Decay,
    SmoothOn, SmoothPower, PinchOn, PinchPower, PinchThreshold,
    SlideOn, SlideRatio, SlideUpDown, OverDrive, Attenuate, AutoSync, IntMul, DivFact,
    Osc1Kind, Osc1CustomFile, Osc1Param1, Osc1Param2, Osc1Upper, Osc1Lower, Osc1ParabolicMode, Osc1Reserved,
    Osc2Kind, Osc2CustomFile, Osc2Param1, Osc2Param2, Osc2Upper, Osc2Lower, Osc2ParabolicMode, Osc2Reserved,
    InstrName, SampleLength, Header,
};

struct ControlEntry {
    ControlId Id;
    const char* Control; // the control's design name; "" for none
    const char* Title;   // "Oscillator 1 Frequency"
    std::size_t Offset;  // of the field in the record
    std::size_t Size;
    FieldType Type;
    // Sliders only.
    int Minimum = 0, Maximum = 0, Design = 0;
    int Origin = 0;
    long double Step = 0, Base = 0;
    long double Inverse = 0; // position := Round((value - Base) x Inverse) + Origin
    Scaling Scale = Scaling::Linear;
    int UsefulMinimum = 0, UsefulMaximum = 0; // the positions randomise draws from
    // How the window shows the value beside the control; no text for
    // Decimals < 0.
    const char* Prefix = "";
    int Decimals = -1;
    const char* Suffix = "";
    // The record's name for the field ("Osc1Freq"), and the unit its value
    // is held in ("Hz", "ms"; "" for a plain number, a flag or a text).
    const char* Field = "";
    const char* Unit = "";

    ControlEntry Shown(const char* prefix, int decimals, const char* suffix) const
    {
        ControlEntry c = *this;
        c.Prefix = prefix;
        c.Decimals = decimals;
        c.Suffix = suffix;
        return c;
    }
    ControlEntry In(const char* unit) const
    {
        ControlEntry c = *this;
        c.Unit = unit;
        return c;
    }
};

// Every named field: the main window's controls first, in the order
// ApplyInstrument sets them, then the rest (the settings window's length).
std::span<const ControlEntry> ControlTable();
const ControlEntry& Control(ControlId id);
// Oscillator `osc`'s own field of the kind `osc1Field` names for oscillator 1.
ControlId OfOscillator(ControlId osc1Field, int osc);
// The entry of the slider or check box with that design name; nullptr if none.
const ControlEntry* FindControl(const char* control);
// The first entry that covers the byte at `offset`; nullptr for a gap or a
// byte no control names.
const ControlEntry* ControlAt(std::size_t offset);

// The highest frequency an oscillator takes: its slider's end, which its
// box takes too.
long double MaxOscillatorFrequency();

// The value a slider position stands for, as its handler computes it (for
// Milliseconds: the seconds held as a 6-byte real, before the field's Round).
long double SliderValue(const ControlEntry& c, int position);
// Writes the field as the slider's handler does for that position.
void WriteSlider(const ControlEntry& c, int position, TInstrumentRec& rec);
// The position that shows the field (unclamped; Round may raise for a value
// beyond 32 bits).
long long SliderPosition(const ControlEntry& c, const TInstrumentRec& rec);
// The position nearest to the field within the slider's range: a value off
// the range (from a file) puts the slider at its end. Never raises.
int ClampedSliderPosition(const ControlEntry& c, const TInstrumentRec& rec);

// "Amp: 1.00x", "0.000 sec", "220.0": the value with the entry's decimals.
std::string ValueText(const ControlEntry& c, long double value);
// What the window shows beside a slider at `position`: a time as the
// slider's seconds (not the field's whole milliseconds), anything else as the
// field then holds it.
std::string PositionText(const ControlEntry& c, int position);

// The field's bytes in the record.
std::uint8_t* FieldBytes(const ControlEntry& c, TInstrumentRec& rec);
const std::uint8_t* FieldBytes(const ControlEntry& c, const TInstrumentRec& rec);

} // namespace tph
