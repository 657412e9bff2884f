/*
 * Ties record fields to the controls that edit them: a constant table holds each field's offset,
 * range and scaling, and the functions convert between slider position, value, record bytes and
 * text. A position goes through SliderValue and is stored by WriteSlider; FieldValue reads the
 * bytes back for the two position functions, which undo the mapping with Inverse. Rows must stay
 * in ControlId order, because Control indexes the table by id without a check.
 */
#include "edit/control_table.h"

#include "core/number_text.h"
#include "dsp/real48.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tph {

namespace {

// Expands to id, field name, offset and size, in the order the three row builders take them, so a
// row cannot pair one field's id with another's offset.
#define TPH_FIELD(name) ControlId::name, #name, offsetof(TInstrumentRec, name), sizeof(TInstrumentRec::name)

// Builds the row of a slider that sets a Real48 field. inverse must be the reciprocal of step,
// sign included: 0.01 goes with 100, -0.001 with -1000. The useful limits are positions, not
// values.
ControlEntry Slider(const char* control, const char* title, ControlId id, const char* field, std::size_t offset,
                   std::size_t size, int min, int max, int design, int origin, long double step, long double base,
                   long double inverse, Scaling scale, int usefulMin, int usefulMax)
{
    ControlEntry c{id,      control, title,   offset, size,           FieldType::Real, min,   max,      design,
                  origin,  step,    base,    inverse, scale,          usefulMin, usefulMax};
    // Set by name because Prefix, Decimals and Suffix come between UsefulMaximum and Field in the
    // positional list.
    c.Field = field;
    return c;
}

// Builds the row of a time slider. The step is in seconds while the field holds milliseconds: with
// a step of 0.002, position 150 stands for 0.3 s and is stored as 300.
ControlEntry Time(const char* control, const char* title, ControlId id, const char* field, std::size_t offset,
                 std::size_t size, int max, long double secondsPerStep, long double stepsPerSecond, int usefulMax)
{
    ControlEntry c{id, control, title, offset, size, FieldType::Milliseconds, 0, max, 0, 0, secondsPerStep, 0,
                  stepsPerSecond};
    c.UsefulMaximum = usefulMax;
    c.Field = field;
    c.Unit = "ms";
    return c;
}

// Builds a row without a slider mapping. Step and Inverse stay 0, so it serves for lookups, names
// and byte access, not for SliderValue or the position functions.
ControlEntry Named(const char* control, const char* title, ControlId id, const char* field, std::size_t offset,
                  std::size_t size, FieldType type)
{
    ControlEntry c{id, control, title, offset, size, type};
    c.Field = field;
    return c;
}

// The useful ranges are what randomise draws from and mutate moves within:
// audible pitches, gains that neither vanish nor clip at once, envelopes and
// slides that play out within a few seconds.
const std::array<ControlEntry, 42> Table = {
    Slider("Osc1FreqSB", "Oscillator 1 Frequency", TPH_FIELD(Osc1Freq), 1, 32000, 220, 0, 1.0L, 0, 1.0L,
           Scaling::Logarithmic, 3, 700)
        .Shown("", 1, "")
        .In("Hz"),
    Slider("Osc2FreqSB", "Oscillator 2 Frequency", TPH_FIELD(Osc2Freq), 1, 32000, 110, 0, 1.0L, 0, 1.0L,
           Scaling::Logarithmic, 55, 880)
        .Shown("", 1, "")
        .In("Hz"),
    Slider("O1AmplSB", "Oscillator 1 Amplitude", TPH_FIELD(Osc1Ampl), 0, 1000, 100, 0, 0.01L, 0, 100.0L,
           Scaling::Linear, 20, 150)
        .Shown("Amp: ", 2, "x"),
    Slider("O2AmplSB", "Oscillator 2 Amplitude", TPH_FIELD(Osc2Ampl), 0, 1000, 100, 0, 0.01L, 0, 100.0L,
           Scaling::Linear, 30, 150)
        .Shown("Amp: ", 2, "x"),
    Named("O1EnvCBox", "Oscillator 1 Envelope", TPH_FIELD(Osc1EnvOn), FieldType::Flag),
    Time("O1AttackSB", "Oscillator 1 Attack", TPH_FIELD(Osc1Attack), 15000, 0.002L, 500.0L, 150).Shown("", 3, " sec"),
    Time("O1DecaySB", "Oscillator 1 Decay", TPH_FIELD(Osc1Decay), 30000, 0.008L, 125.0L, 400).Shown("", 3, " sec"),
    Named("O2EnvCBox", "Oscillator 2 Envelope", TPH_FIELD(Osc2EnvOn), FieldType::Flag),
    Time("O2AttackSB", "Oscillator 2 Attack", TPH_FIELD(Osc2Attack), 15000, 0.002L, 500.0L, 150).Shown("", 3, " sec"),
    Time("O2DecaySB", "Oscillator 2 Decay", TPH_FIELD(Osc2Decay), 30000, 0.008L, 125.0L, 400).Shown("", 3, " sec"),
    Named("SmoCBox", "Smoothing", TPH_FIELD(SmoothOn), FieldType::Flag),
    Slider("SmoPower", "Smoothing Power", TPH_FIELD(SmoothPower), 1, 10000, 100, 0, 0.002L, 1.0L, 500.0L,
           Scaling::Linear, 1, 1000)
        .Shown("", 3, ""),
    Named("PPCBox", "Pinch/Punch", TPH_FIELD(PinchOn), FieldType::Flag),
    Slider("PPPowSB", "Pinch/Punch Power", TPH_FIELD(PinchPower), 0, 100, 0, 0, 1.0L, 0, 1.0L, Scaling::Linear, 0,
           100),
    Slider("PinchThresholdSlider", "Pinch/Punch Threshold", TPH_FIELD(PinchThreshold), 0, 100, 0, 0, 1.0L, 0, 1.0L,
           Scaling::Linear, 0, 100),
    Named("SlideEnabledBox", "Sliding", TPH_FIELD(SlideOn), FieldType::Flag),
    Slider("SliRatio", "Sliding Ratio", TPH_FIELD(SlideRatio), 1, 10000, 100, 0, 0.00003L, 0, 33333.333333333336L,
           Scaling::Linear, 1, 30)
        .Shown("", 5, ""),
    Named("SliMode", "Sliding Up/Down", TPH_FIELD(SlideUpDown), FieldType::Flag),
    Slider("OverDriveSB", "OverDrive", TPH_FIELD(OverDrive), 1, 1000, 1, 1, 0.01L, 1.0L, 100.0L, Scaling::Linear, 1,
           200)
        .Shown("", 2, ""),
    Slider("AttenuateSB", "Attenuator", TPH_FIELD(Attenuate), 1, 1000, 1, 1, -0.001L, 1.0L, -1000.0L,
           Scaling::Linear, 1, 300)
        .Shown("", 3, ""),
    Named("AAutoSync", "Amplitude/Phase Synchronizer", TPH_FIELD(AutoSync), FieldType::Flag),
    Named("IntMul", "Internal Multiplier", TPH_FIELD(IntMul), FieldType::Other).Shown("", 1, ""),
    Named("DivFact", "Division Factor", TPH_FIELD(DivFact), FieldType::Other).Shown("", 1, ""),
    Named("", "Oscillator 1 Waveform", TPH_FIELD(Osc1Kind), FieldType::Other),
    Named("", "Oscillator 1 Waveform", TPH_FIELD(Osc1CustomFile), FieldType::Other),
    Named("", "Oscillator 1 Shape", TPH_FIELD(Osc1Param1), FieldType::Other),
    Named("", "Oscillator 1 Shape", TPH_FIELD(Osc1Param2), FieldType::Other),
    Named("", "Oscillator 1 Shape", TPH_FIELD(Osc1Upper), FieldType::Other),
    Named("", "Oscillator 1 Shape", TPH_FIELD(Osc1Lower), FieldType::Other),
    Named("", "Oscillator 1 Shape", TPH_FIELD(Osc1ParabolicMode), FieldType::Other),
    Named("", "Oscillator 1 Shape", TPH_FIELD(Osc1Reserved), FieldType::Other),
    Named("", "Oscillator 2 Waveform", TPH_FIELD(Osc2Kind), FieldType::Other),
    Named("", "Oscillator 2 Waveform", TPH_FIELD(Osc2CustomFile), FieldType::Other),
    Named("", "Oscillator 2 Shape", TPH_FIELD(Osc2Param1), FieldType::Other),
    Named("", "Oscillator 2 Shape", TPH_FIELD(Osc2Param2), FieldType::Other),
    Named("", "Oscillator 2 Shape", TPH_FIELD(Osc2Upper), FieldType::Other),
    Named("", "Oscillator 2 Shape", TPH_FIELD(Osc2Lower), FieldType::Other),
    Named("", "Oscillator 2 Shape", TPH_FIELD(Osc2ParabolicMode), FieldType::Other),
    Named("", "Oscillator 2 Shape", TPH_FIELD(Osc2Reserved), FieldType::Other),
    Named("InstrName", "Instrument Name", TPH_FIELD(InstrName), FieldType::Other),
    Slider("ISLenSB", "Sample Length", TPH_FIELD(SampleLength), 1, 10000, 10, 0, 0.05L, 0, 20.0L, Scaling::Linear,
           10, 60)
        .Shown("Length: ", 5, " sec")
        .In("s"),
    Named("", "Header", TPH_FIELD(Header), FieldType::Other),
};

#undef TPH_FIELD

} // namespace

std::span<const ControlEntry> ControlTable() { return Table; }

const ControlEntry& Control(ControlId id) { return Table[static_cast<std::size_t>(id)]; }

// Returns osc1Field itself unless osc is 2 and the field has a partner: Osc1Attack with 2 gives
// Osc2Attack, while a shared field such as SmoothOn comes back as it is.
ControlId OfOscillator(ControlId osc1Field, int osc)
{
    using enum ControlId;
    static constexpr std::pair<ControlId, ControlId> Pairs[] = {
        {Osc1Freq, Osc2Freq},       {Osc1Ampl, Osc2Ampl},       {Osc1EnvOn, Osc2EnvOn},
        {Osc1Attack, Osc2Attack},   {Osc1Decay, Osc2Decay},     {Osc1Kind, Osc2Kind},
        {Osc1CustomFile, Osc2CustomFile}, {Osc1Param1, Osc2Param1}, {Osc1Param2, Osc2Param2},
        {Osc1Upper, Osc2Upper},     {Osc1Lower, Osc2Lower},     {Osc1ParabolicMode, Osc2ParabolicMode},
        {Osc1Reserved, Osc2Reserved},
    };
    if (osc == 2)
        for (const auto& [one, two] : Pairs)
            if (one == osc1Field)
                return two;
    return osc1Field;
}

const ControlEntry* FindControl(const char* control)
{
    // Rows without a control hold an empty name; skipping them keeps a search for an empty name
    // from finding one.
    for (const ControlEntry& c : Table)
        if (*c.Control && std::strcmp(c.Control, control) == 0)
            return &c;
    return nullptr;
}

const ControlEntry* ControlAt(std::size_t offset)
{
    for (const ControlEntry& c : Table)
        if (offset >= c.Offset && offset < c.Offset + c.Size)
            return &c;
    return nullptr;
}

long double SliderValue(const ControlEntry& c, int position)
{
    // Rounded here so that WriteSlider multiplies the six-byte value by 1000, not the extended
    // product. Origin and Base are 0 for times and left out.
    if (c.Type == FieldType::Milliseconds)
        return RoundReal48(position * c.Step);
    return (position - c.Origin) * c.Step + c.Base;
}

std::uint8_t* FieldBytes(const ControlEntry& c, TInstrumentRec& rec) { return reinterpret_cast<std::uint8_t*>(&rec) + c.Offset; }

const std::uint8_t* FieldBytes(const ControlEntry& c, const TInstrumentRec& rec)
{
    return reinterpret_cast<const std::uint8_t*>(&rec) + c.Offset;
}

// Copies with memcpy, so the field needs no alignment. Flag and Other rows leave the record
// untouched.
void WriteSlider(const ControlEntry& c, int position, TInstrumentRec& rec)
{
    const long double v = SliderValue(c, position);
    if (c.Type == FieldType::Milliseconds) {
        const std::int32_t ms = Round(v * 1000);
        std::memcpy(FieldBytes(c, rec), &ms, sizeof ms);
    } else if (c.Type == FieldType::Real) {
        const Real48 r = ToReal48(v);
        std::memcpy(FieldBytes(c, rec), &r, sizeof r);
    }
}

namespace {
// Gives the field in the unit of Step, so 300 ms becomes 0.3. Types other than Milliseconds are
// read as six bytes, so c must be a slider's row.
long double FieldValue(const ControlEntry& c, const TInstrumentRec& rec)
{
    long double v = 0;
    if (c.Type == FieldType::Milliseconds) {
        std::int32_t ms = 0;
        std::memcpy(&ms, FieldBytes(c, rec), sizeof ms);
        v = ms * 0.001L;
    } else {
        Real48 r;
        std::memcpy(&r, FieldBytes(c, rec), sizeof r);
        v = ToExtended(r);
    }
    return v;
}
} // namespace

// Decimals is passed on untested, -1 included, so whether a row has text is for the caller to
// decide.
std::string ValueText(const ControlEntry& c, long double value)
{
    return c.Prefix + FormatFixed(value, c.Decimals) + c.Suffix;
}

std::string PositionText(const ControlEntry& c, int position)
{
    const long double v = SliderValue(c, position);
    // The trip through Real48 makes the text show the 40-bit value WriteSlider would store;
    // SliderValue has already rounded a time.
    return ValueText(c, c.Type == FieldType::Milliseconds ? v : ToExtended(ToReal48(v)));
}

// Undoes SliderValue: an Attenuate of 0.701 gives (0.701 - 1) x -1000 = 299, plus Origin 1 is 300.
// The sum is made in long long, so adding Origin cannot overflow 32 bits.
long long SliderPosition(const ControlEntry& c, const TInstrumentRec& rec)
{
    return static_cast<long long>(Round((FieldValue(c, rec) - c.Base) * c.Inverse)) + c.Origin;
}

int ClampedSliderPosition(const ControlEntry& c, const TInstrumentRec& rec)
{
    // Clamping comes before Round, which would raise for a huge value; after it the argument lies
    // within the int range. A frequency field of 40000 thus gives 32000. A Real48 holds no NaN, so
    // the clamp has an ordered value to work on.
    const long double p = (FieldValue(c, rec) - c.Base) * c.Inverse + c.Origin;
    return Round(std::clamp<long double>(p, c.Minimum, c.Maximum));
}

// Reads oscillator 1's row for both oscillators, giving 32000, so the two frequency rows must keep
// the same maximum and step.
long double MaxOscillatorFrequency()
{
    const ControlEntry& c = Control(ControlId::Osc1Freq);
    return SliderValue(c, c.Maximum);
}

} // namespace tph
