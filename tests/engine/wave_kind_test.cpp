/*
 * Checks the two caption lookups for wave kinds, and BuildWaveTable, which fills a table from an
 * instrument record, an oscillator number and a kind. Expected tables come from calling the
 * generators directly with the values that oscillator's fields hold, so the tests are mainly about
 * which generator and which fields are chosen. Each table starts out filled by Sentinel() and must
 * stay so when the kind or mode is unknown, the generator throws or the custom file cannot be
 * read.
 */
#include "dsp/wave_kind.h"

#include "dsp/generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace tph;

namespace {

WaveTable Sentinel()
{
    WaveTable t;
    t.fill(777);
    return t;
}

// Takes a plain generator or a lambda that binds its parameters. The table starts from the same
// filling as the one under test, so entries a generator leaves alone compare equal too.
template <class F>
WaveTable Made(F fill)
{
    WaveTable t = Sentinel();
    fill(t);
    return t;
}

} // namespace

TEST(WaveKind, Captions)
{
    // A null pointer means that the kind has no caption. wkSineSign is such a kind, although
    // BuildWaveTable can build it.
    struct Case {
        std::uint8_t kind;
        const char* menu;
        const char* label;
    } cases[] = {
        {wkCustom, "Custom...", "Custom Wave Form"},
        {wkSine, "Sine", "Sine"},
        {wkSquare, "Square", "Square"},
        {wkSawTooth, "Saw Tooth", "Saw Tooth"},
        {wkTriangular, "Triangular", "Triangular"},
        {wkExponentialTooth, "Exponential Tooth", "Exponential Tooth"},
        {wkLogarithmicTooth, "Logarithmic Tooth", "Logarithmic Tooth"},
        {wkSquareDutyCycle, "Square + DutyCycle", "Square + DutyCycle"},
        {wkSineSign, nullptr, nullptr},
        {wkPulse, "Pulse", "Pulse"},
        {wkParabolicTooth, "Parabolic Tooth", "Parabolic Tooth"},
        {wkCircular, "Circular", "Circular"},
        {wkRampTooth, "Ramp Tooth", "Ramp Tooth"},
        {wkNone, "None", "None"},
        {13, nullptr, nullptr},
        {254, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const char* menu = MenuCaption(c.kind);
        const char* label = LabelCaption(c.kind);
        // A std::string cannot be made from a null pointer, so a missing caption is compared as a
        // text of its own, which also keeps it apart from an empty one.
        EXPECT_EQ(std::string(menu ? menu : "<none>"), std::string(c.menu ? c.menu : "<none>")) << int(c.kind);
        EXPECT_EQ(std::string(label ? label : "<none>"), std::string(c.label ? c.label : "<none>")) << int(c.kind);
    }
}

TEST(WaveKind, BuildsEachKindFromItsOscillatorsFields)
{
    TInstrumentRec rec = FreshInstrument();
    // Oscillator 1 holds settings that must not leak into oscillator 2.
    rec.Osc1Param1 = ToReal48(3);
    // The two oscillators differ in the parameter, the lower flag and the parabolic mode, so a
    // build that read the wrong one's fields would give another table. Pulse, for example, gets
    // (true, false, 3) for oscillator 1 and (true, true, 1) for oscillator 2.
    rec.Osc1Upper = 1;
    rec.Osc1Lower = 0;
    rec.Osc1ParabolicMode = 2;
    rec.Osc2Param1 = ToReal48(1);
    rec.Osc2Upper = 1;
    rec.Osc2Lower = 1;
    rec.Osc2ParabolicMode = 0;

    struct Case {
        int osc;
        std::uint8_t kind;
        WaveTable want;
    } cases[] = {
        {1, wkSine, Made(FillSine)},
        {2, wkSquare, Made(FillSquare)},
        {1, wkSawTooth, Made(FillSawTooth)},
        {2, wkTriangular, Made(FillTriangular)},
        {1, wkExponentialTooth, Made(FillExponentialTooth)},
        {1, wkLogarithmicTooth, Made([](WaveTable& t) { FillLogarithmicTooth(t, ToReal48(3)); })},
        {2, wkLogarithmicTooth, Made([](WaveTable& t) { FillLogarithmicTooth(t, ToReal48(1)); })},
        {2, wkSquareDutyCycle, Made([](WaveTable& t) { FillSquareDutyCycle(t, ToReal48(1)); })},
        {1, wkSineSign, Made(FillSineSign)},
        {1, wkPulse, Made([](WaveTable& t) { FillPulse(t, true, false, ToReal48(3)); })},
        {2, wkPulse, Made([](WaveTable& t) { FillPulse(t, true, true, ToReal48(1)); })},
        {1, wkParabolicTooth, Made([](WaveTable& t) { FillParabolicTooth(t, 2); })},
        {2, wkParabolicTooth, Made([](WaveTable& t) { FillParabolicTooth(t, 0); })},
        {1, wkCircular, Made([](WaveTable& t) { FillCircular(t, ToReal48(3)); })},
        {2, wkRampTooth, Made(FillRampTooth)},
        {2, wkNone, Made(FillSilence)},
    };
    for (const Case& c : cases) {
        WaveTable t = Sentinel();
        EXPECT_EQ(BuildWaveTable(rec, c.osc, c.kind, t), BuildResult::Built) << c.osc << " " << int(c.kind);
        EXPECT_TRUE(t == c.want) << c.osc << " " << int(c.kind);
    }
    // Oscillator 2's Pulse: T[0..43] high, T[44..88] low.
    WaveTable p = Sentinel();
    BuildWaveTable(rec, 2, wkPulse, p);
    // The last high entry, the last low one and the first after them, where a boundary off by one
    // would show.
    EXPECT_EQ(p[43], 32760);
    EXPECT_EQ(p[88], -32760);
    EXPECT_EQ(p[89], 0);
}

TEST(WaveKind, LeavesTheTableForUnknownCodesAndModes)
{
    TInstrumentRec rec = FreshInstrument();
    // 7 is not a mode the parabolic generator accepts, so the last pair below has a known kind but
    // still builds nothing.
    rec.Osc2ParabolicMode = 7;
    // The first element makes this a list of int pairs; the kind becomes a byte only in the call.
    for (auto [osc, kind] : {std::pair{1, 13}, {2, 13}, {1, 200}, {2, 254}, {2, wkParabolicTooth}}) {
        WaveTable t = Sentinel();
        EXPECT_EQ(BuildWaveTable(rec, osc, static_cast<std::uint8_t>(kind), t), BuildResult::Unchanged);
        EXPECT_TRUE(t == Sentinel()) << osc << " " << kind;
    }
}

TEST(WaveKind, CircularBelowOneRaisesAndKeepsTheTable)
{
    TInstrumentRec rec = FreshInstrument();
    rec.Osc1Param1 = ToReal48(0.5L);
    WaveTable t = Sentinel();
    // The error has to come before the first entry is written, as the next check finds the table
    // unchanged.
    EXPECT_THROW(BuildWaveTable(rec, 1, wkCircular, t), FloatError);
    EXPECT_TRUE(t == Sentinel());
}

TEST(WaveKind, CustomReadsTheOscillatorsFile)
{
    auto dir = std::filesystem::temp_directory_path() / ("tph-wk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "w.raw").string();
    {
        // The block closes the stream, so the bytes are in the file before it is read.
        std::ofstream f(path, std::ios::binary);
        const char bytes[] = {0x34, 0x12, 0x00, (char)0x80}; // 0x1234, -32768
        f.write(bytes, sizeof bytes);
    }
    TInstrumentRec rec = FreshInstrument();
    rec.Osc2CustomFile.assign(path);
    // Only oscillator 2 has a file that exists, so mixing up the two names would turn both results
    // round.
    rec.Osc1CustomFile.assign((dir / "missing.raw").string());

    WaveTable t = Sentinel();
    EXPECT_EQ(BuildWaveTable(rec, 1, wkCustom, t), BuildResult::CustomUnreadable);
    EXPECT_TRUE(t == Sentinel());
    EXPECT_EQ(BuildWaveTable(rec, 2, wkCustom, t), BuildResult::Built);
    EXPECT_EQ(t[0], 0x1234);
    EXPECT_EQ(t[1], -32768);
    // The file holds just two values; the table's final entry must equal the last of them.
    EXPECT_EQ(t[4409], -32768);
    std::filesystem::remove_all(dir);
}
