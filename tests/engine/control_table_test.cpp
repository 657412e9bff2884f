// The control table: the sliders' mappings as the window's handlers apply
// them, their inverses, and a name for every byte a control writes.

#include "edit/control_table.h"
#include "core/number_text.h"
#include "dsp/real48.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace tph;

namespace {

// The name must be one the table holds; the expectation prints it before the pointer is
// dereferenced.
const ControlEntry& Entry(const char* name)
{
    const ControlEntry* c = FindControl(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
}

TEST(ControlTable, SlidersWriteWhatTheirHandlersWrite)
{
    struct Case {
        const char* control;
        int position;
        const char* shown; // the field (for times: the seconds) as the window shows it
    };
    // Ends and middles of the ranges, with the scale in the expected text: attack position 1234 is
    // 2468 ms, two per step, and decay position 30000 is 240000 ms, eight per step. OverDriveSB
    // starts at 1.00 for position 1, so 1000 gives 1 + 999 * 0.01 = 10.99.
    const Case cases[] = {
        {"Osc1FreqSB", 220, "220.0"},        {"Osc2FreqSB", 32000, "32000.0"},    {"O1AmplSB", 1000, "Amp: 10.00x"},
        {"O2AmplSB", 0, "Amp: 0.00x"},       {"O1AttackSB", 1234, "2.468 sec"},   {"O2DecaySB", 30000, "240.000 sec"},
        {"SmoPower", 1, "1.002"},            {"SmoPower", 10000, "21.000"},       {"SliRatio", 233, "0.00699"},
        {"OverDriveSB", 1000, "10.99"},      {"OverDriveSB", 1, "1.00"},          {"AttenuateSB", 1000, "0.001"},
        {"AttenuateSB", 1, "1.000"},         {"ISLenSB", 15, "Length: 0.75000 sec"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionText(Entry(c.control), c.position), c.shown) << c.control;
    // The pinch sliders show no value: theirs are whole numbers.
    EXPECT_EQ(Entry("PPPowSB").Decimals, -1);
    // With Decimals at -1 there is no field text to compare, so the value itself is formatted,
    // with one decimal to expose a fraction.
    EXPECT_EQ(FormatFixed(SliderValue(Entry("PPPowSB"), 37), 1), "37.0");
    EXPECT_EQ(FormatFixed(SliderValue(Entry("PinchThresholdSlider"), 100), 1), "100.0");

    TInstrumentRec r{};
    WriteSlider(Entry("O1AttackSB"), 1234, r);
    WriteSlider(Entry("O1DecaySB"), 30000, r);
    WriteSlider(Entry("SliRatio"), 233, r);
    EXPECT_EQ(r.Osc1Attack, 2468);
    EXPECT_EQ(r.Osc1Decay, 240000);
    // Compared in the stored six-byte form, which catches a rounding difference that the five
    // decimals of the shown text would hide.
    EXPECT_EQ(r.SlideRatio, (Real48{{0x79, 0x14, 0xB3, 0x5E, 0x0C, 0x65}}));
}

// Writes every position of each real or millisecond slider into a record and reads it back, so
// rounding on the way to the stored value may never move the bar. One record serves a whole slider
// because each write replaces the last, and the assertion stops at the first mismatch instead of
// printing thousands.
TEST(ControlTable, EveryPositionComesBackFromItsField)
{
    for (const ControlEntry& c : ControlTable()) {
        if (c.Type != FieldType::Real && c.Type != FieldType::Milliseconds)
            continue;
        EXPECT_LE(c.Minimum, c.Design) << c.Control;
        EXPECT_LE(c.Design, c.Maximum) << c.Control;
        // The useful range lies within the full one and must span at least one step, hence the
        // strict comparison between its two ends.
        EXPECT_LE(c.Minimum, c.UsefulMinimum) << c.Control;
        EXPECT_LT(c.UsefulMinimum, c.UsefulMaximum) << c.Control;
        EXPECT_LE(c.UsefulMaximum, c.Maximum) << c.Control;
        TInstrumentRec r{};
        for (int p = c.Minimum; p <= c.Maximum; ++p) {
            WriteSlider(c, p, r);
            ASSERT_EQ(SliderPosition(c, r), p) << c.Control;
        }
    }
}

TEST(ControlTable, InverseOfLoadedValuesAsApplyInstrumentForms)
{
    TInstrumentRec r{};
    r.Osc1Attack = 40000; // beyond the slider: the bar clamps what it is given
    r.SmoothPower = ToReal48(0.5L);
    r.OverDrive = ToReal48(1.0L);
    // The inverse itself does not clamp: 40000 ms at two per step gives 20000. Likewise a
    // smoothing power of 0.5 gives (0.5 - 1) / 0.002 = -250, a negative position.
    EXPECT_EQ(SliderPosition(Entry("O1AttackSB"), r), 20000);
    EXPECT_EQ(SliderPosition(Entry("SmoPower"), r), -250);
    EXPECT_EQ(SliderPosition(Entry("OverDriveSB"), r), 1);
}

TEST(ControlTable, EveryByteButTheGapsIsNamedAndNamesAreUnique)
{
    // Byte offsets in the record that belong to no entry. A change to the record's layout, or a
    // field placed over one of these bytes, has to be matched here.
    const std::set<std::size_t> gaps = {51, 83, 385, 386, 387, 397, 405, 419, 427, 441, 454, 455};
    for (std::size_t i = 0; i < InstrumentRecSize; ++i) {
        const ControlEntry* c = ControlAt(i);
        if (gaps.count(i)) {
            EXPECT_EQ(c, nullptr) << i;
        } else {
            ASSERT_NE(c, nullptr) << i;
        }
    }
    std::set<std::string> controls, fields;
    for (const ControlEntry& c : ControlTable()) {
        // An entry may have an empty control name, and several such entries must not count as
        // duplicates. The field name has no such exemption.
        if (*c.Control) {
            EXPECT_TRUE(controls.insert(c.Control).second) << c.Control;
        }
        // A manifest keys every value by its field's name.
        EXPECT_TRUE(*c.Field && fields.insert(c.Field).second) << c.Title;
    }
    EXPECT_STREQ(Control(ControlId::Osc2Decay).Field, "Osc2Decay");
    EXPECT_STREQ(Control(ControlId::Osc2Decay).Unit, "ms");
    EXPECT_STREQ(Control(ControlId::Osc1Freq).Unit, "Hz");
    EXPECT_EQ(FindControl("NoSuchControl"), nullptr);
    // The lookup takes any byte of a field, not just its first: three bytes into the frequency
    // still finds its entry.
    EXPECT_STREQ(ControlAt(offsetof(TInstrumentRec, Osc2Freq) + 3)->Title, "Oscillator 2 Frequency");
}

TEST(ControlTable, EachIdFindsItsOwnEntryAndItsOscillatorsTwin)
{
    // Compares addresses, not contents: if two entries shared an id, Control could return only one
    // of them and the other would fail.
    for (const ControlEntry& c : ControlTable())
        EXPECT_EQ(&Control(c.Id), &c) << c.Title;
    struct Case {
        ControlId one;
        std::size_t twoOffset;
    };
    // The twin is checked by its offset in the record rather than by another id, so a wrong
    // pairing cannot agree with itself.
    const Case cases[] = {
        {ControlId::Osc1Freq, offsetof(TInstrumentRec, Osc2Freq)},
        {ControlId::Osc1Decay, offsetof(TInstrumentRec, Osc2Decay)},
        {ControlId::Osc1Param1, offsetof(TInstrumentRec, Osc2Param1)},
        {ControlId::Osc1CustomFile, offsetof(TInstrumentRec, Osc2CustomFile)},
        {ControlId::Osc1Reserved, offsetof(TInstrumentRec, Osc2Reserved)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OfOscillator(c.one, 1), c.one);
        EXPECT_EQ(Control(OfOscillator(c.one, 2)).Offset, c.twoOffset) << Control(c.one).Title;
    }
    EXPECT_EQ(OfOscillator(ControlId::SmoothPower, 2), ControlId::SmoothPower) << "a field of neither";
}

} // namespace
