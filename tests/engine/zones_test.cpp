// Multi-sample instruments: the zone plan, transposing the patch, and the
// zones rendered at their own pitch.
#include "core/errors.h"
#include "core/note_name.h"
#include "export_fixtures.h"
#include "formats/export_format.h"
#include "formats/sample_writers.h"
#include "test_files.h"
#include "zones/key_map.h"
#include "formats/tuning.h"
#include "zones/render_zones.h"
#include "zones/transpose.h"
#include "zones/zone_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace tph {
namespace {

using namespace fixtures;
using test::Le32;

// plan has to be a text ParseZonePlan accepts, as the result is dereferenced at once; "off" gives
// a format with no zones. The loop mode is Auto, so tests that want the default reset f.Loop.
ExportFormat XIZones(const char* plan)
{
    ExportFormat f;
    f.Container = SampleContainer::XI;
    f.Loop.Mode = LoopMode::Auto;
    f.Zones = *ParseZonePlan(plan);
    return f;
}

TEST(ZonePlan, ParsesRangesAndListsAndRefusesJunk)
{
    struct Case {
        const char* text;
        // Expected in rising order without repeats, whatever the order of the text: C#4 and Db4
        // are both 61 and give one zone. C-4 is 60, and a range without a step goes up by 6.
        std::vector<int> notes;
    };
    const Case good[] = {
        {"C-2:C-7/6", {36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96}},
        {"C-2:C-7", {36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96}},
        {"c-4:d-4/1", {60, 61, 62}},
        {"C-4:B-4/5", {60, 65, 70}}, // none above the high note
        {"C-2:C-3/24", {36}},
        {"A-4:A-4", {69}},
        {"C-0:G-9/24", {12, 36, 60, 84, 108}},
        {"C-3,G-3,C-2", {36, 48, 55}},
        {"C#4, Db4 ,A-4", {61, 69}},
        {"A-4", {69}},
        {"off", {}},
        {"OFF", {}},
    };
    for (const Case& c : good) {
        const auto plan = ParseZonePlan(c.text);
        ASSERT_TRUE(plan) << c.text;
        EXPECT_EQ(plan->Notes, c.notes) << c.text;
    }
    // Steps run from 1 to 24, so 0 and 25 are refused. An empty text is not taken as "off", a
    // range may not run downwards, and a bare number is not a note.
    for (const char* bad : {"", "C-2:", ":C-7", "C-7:C-2", "C-2:C-7/0", "C-2:C-7/25", "C-2:C-7/", "C-2:C-7/6/6",
                            "C-2:C-7/x", "C-2,,C-3", "C-2,", ",C-2", "H-2:C-3", "C-2:C-7:C-8", "zones", "60"})
        EXPECT_FALSE(ParseZonePlan(bad)) << bad;
}

TEST(ZonePlan, TextReadsBack)
{
    // Evenly spaced notes are written as a range with its step, even when there are only two;
    // uneven ones, or a gap above 24, become a list. Reading the text back must give the same
    // notes.
    const std::pair<std::vector<int>, const char*> cases[] = {
        {{}, "off"},
        {{36, 42, 48}, "C-2:C-3/6"},
        {{60, 61}, "C-4:C#4/1"},
        {{60}, "C-4"},
        {{36, 48, 55}, "C-2,C-3,G-3"},
        {{12, 100}, "C-0,E-7"}, // 88 apart: no step the range takes
    };
    for (const auto& [notes, text] : cases) {
        EXPECT_EQ(ZonePlanText({notes}), text);
        EXPECT_EQ(ParseZonePlan(text)->Notes, notes) << text;
    }
}

TEST(Transpose, ScalesBothOscillatorsAndKeepsEverythingElse)
{
    const TInstrumentRec r = Tone(440);
    for (long double semitones : {-24.0L, -7.0L, 0.0L, 0.5L, 12.0L, 30.25L}) {
        const TInstrumentRec t = Transposed(r, semitones);
        // 12 semitones double a frequency, so 30.25 multiply it by 2^(30.25/12), about 5.74. The
        // tone used here has oscillator 1 at 88 Hz and oscillator 2 at 440 Hz.
        const long double factor = std::exp2(semitones / 12);
        EXPECT_NEAR(static_cast<double>(ToExtended(t.Osc2Freq) / (440 * factor)), 1.0, 1e-10) << semitones;
        EXPECT_NEAR(static_cast<double>(ToExtended(t.Osc1Freq) / (88 * factor)), 1.0, 1e-10) << semitones;
        TInstrumentRec rest = t;
        rest.Osc1Freq = r.Osc1Freq;
        rest.Osc2Freq = r.Osc2Freq;
        EXPECT_EQ(rest, r) << semitones;
    }
}

TEST(Transpose, RefusesAFrequencyBeyondTheControlsNamingTheZone)
{
    TInstrumentRec r = Tone(440);
    r.Osc1Freq = ToReal48(2200);
    const InstrumentPitch own{69.04L, 1}; // heard at 441 Hz, a period of 100
    try {
        // Oscillator 1 at 2200 Hz is raised by 51 semitones: 2200 * 2^(51/12) = 41860.09.
        // ZoneInstrument knows the note and puts it at the front of the message; Transposed,
        // called further down, is given no note and its message starts at the oscillator.
        ZoneInstrument(r, own, 120, ExportFormat{}); // C-9, 51 semitones above A-4
        FAIL() << "C-9 taken";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "zone C-9: oscillator 1's frequency would be 41860.09 Hz, above 32000");
    }
    EXPECT_NO_THROW(ZoneInstrument(r, own, 115, ExportFormat{})); // G-8: 31361 Hz
    // Oscillator 1 is now so low that only oscillator 2 can pass the limit: 20000 * 2^(9/12) =
    // 33635.86 Hz, while 7 semitones give about 29966 and are taken.
    r.Osc1Freq = ToReal48(20);
    r.Osc2Freq = ToReal48(20000);
    try {
        Transposed(r, 9);
        FAIL() << "oscillator 2 taken to 33636 Hz";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "oscillator 2's frequency would be 33635.86 Hz, above 32000");
    }
    EXPECT_NO_THROW(Transposed(r, 7));
}

TEST(Zones, EachZoneIsTunedToThePitchItReallySoundsAt)
{
    // In an SF2 each zone has the whole period nearest its note; in an XI
    // one whose pitch is on a 1/16 semitone of the finetune (a period a
    // little further, or a rate a little off), so that players reading the
    // finetune in 1/16 semitone and those reading 1/128 both hear it within
    // a cent.
    const TInstrumentRec r = Tone(440);
    const InstrumentPitch own = PitchOfInstrument(r, T().square, T().sine);
    for (const SampleContainer container : {SampleContainer::Sf2, SampleContainer::XI}) {
        ExportFormat f = XIZones("C-1:C-9/12");
        f.Container = container;
        const bool xi = container == SampleContainer::XI;
        const ZoneRendering z = RenderZones(r, T().square, T().sine, f);
        ASSERT_TRUE(z.Problems.empty()) << z.Problems.front().Message;
        ASSERT_EQ(z.Set.Zones.size(), 9u);
        long double worst = 0;
        int resampled = 0;
        for (const Zone& zone : z.Set.Zones) {
            const PreparedSample& s = zone.Sample;
            const std::string what = NoteName(zone.Note) + (xi ? " in an XI" : " in an SF2");
            // What --tune auto hears in the zone's own rendering is what it
            // is tuned to.
            const TInstrumentRec t = ZoneInstrument(r, own, zone.Note, f);
            // The zone is rendered again outside RenderZones and measured, so the pitch stored
            // with the sample is checked against the sound and not against the planned note.
            const Rendering rendering = RenderInMemory(t, T().square, T().sine);
            const long double heard = PitchOfFrequency(RenderedFrequency(rendering.Values, rendering.Settled, t));
            EXPECT_NEAR(static_cast<double>(s.Pitch), static_cast<double>(heard), 1e-9) << what;
            const long double period = 44100 / FrequencyOfPitch(zone.Note);
            // A period of whole values can miss the exact one by up to half a value, and this is
            // that miss in semitones. At C-4 the period is 168.6 values and the bound about 0.05;
            // at C-9 it is 5.27 and the bound about 1.6.
            const long double rounding = 12 * std::log2((period + 0.5L) / period) + 1e-9;
            // In an XI the period may be chosen further off so as to fit the finetune, so up to
            // half a semitone is allowed wherever rounding alone gives less.
            EXPECT_LT(std::abs(s.Pitch - zone.Note), xi ? std::max(rounding, 0.5L) : rounding) << what;
            worst = std::max(worst, std::abs(s.Pitch - zone.Note));
            EXPECT_TRUE(s.Tuned);
            EXPECT_EQ(s.XI, XITuningForPlayers(s.Pitch, s.Rate)) << what;
            ASSERT_TRUE(s.Loop) << what;
            EXPECT_TRUE(s.Loop->Exact) << what;
            EXPECT_EQ(s.Count(), s.Loop->End);
            if (!xi) {
                EXPECT_EQ(s.Rate, 44100) << what;
                continue;
            }
            resampled += s.Rate != 44100;
            EXPECT_LE(std::abs(s.Rate - 44100), 80) << what;
            // Finetune counts 1/128 semitone; clearing its low three bits leaves a multiple of 8,
            // that is 1/16 semitone, rounded down: 45 becomes 40 and -3 becomes -8. Both readings
            // must come within a cent, 0.01 semitone, with a little slack.
            const XITuning down{s.XI.RelativeNote, static_cast<std::int8_t>(s.XI.Finetune & ~7)};
            EXPECT_LE(std::abs(PitchOfXITuning(s.XI, s.Rate) - s.Pitch), 0.0101L) << what << ", read to 1/128";
            EXPECT_LE(std::abs(PitchOfXITuning(down, s.Rate) - s.Pitch), 0.0101L) << what << ", read to 1/16";
        }
        // C-9 (8372 Hz) has a period of 5.27 values: 5 sounds 8820 Hz.
        EXPECT_GT(worst, 0.8L);
        // The high zones' periods are too short to choose from.
        if (xi) {
            EXPECT_GT(resampled, 0);
        }
        EXPECT_EQ(z.Set.Zones.back().Note, 120);
        EXPECT_EQ(z.Set.Name, r.InstrName.str());
    }
}

TEST(Zones, TheSameZonesForAnyNumberOfJobs)
{
    // The zones are each the instrument transposed from its measured pitch,
    // whatever the jobs; the second repeats at half its period (an octave
    // above oscillator 2), so its zones cannot start from the whole period.
    TInstrumentRec slides = Tone(330, 0.6L);
    slides.SlideOn = 1; // never settles: each zone is written whole
    TInstrumentRec halves = Tone(300, 0.6L);
    halves.Osc1Ampl = ToReal48(0);
    const struct {
        const char* what;
        TInstrumentRec r;
        const WaveTable& t2;
        int parts;
    } cases[] = {{"slide", slides, T().sine, 1}, {"two cycles", halves, T().twice, 2}};
    const ExportFormat f = [] {
        ExportFormat f = XIZones("C-2:C-7/12");
        f.Loop = {};
        f.Rate = 22050;
        return f;
    }();
    for (const auto& c : cases) {
        const InstrumentPitch own = PitchOfInstrument(c.r, T().square, c.t2);
        ASSERT_EQ(own.Parts, c.parts) << c.what;
        // One job gives the reference for the runs below. Its zones are first checked against
        // RenderZone called directly, so that the test does not rest on RenderZones agreeing with
        // itself.
        const ZoneRendering one = RenderZones(c.r, T().square, c.t2, f, RenderOptions{1});
        ASSERT_EQ(one.Set.Zones.size(), 6u) << c.what;
        for (std::size_t i = 0; i < one.Set.Zones.size(); ++i) {
            const Zone& z = one.Set.Zones[i];
            ExportFormat at = f; // an XI zone may be made at a rate of its own
            at.Rate = z.Sample.Rate;
            EXPECT_EQ(z.Sample.Values16,
                      PrepareSample(RenderZone(c.r, T().square, c.t2, own, z.Note, f), at, z.Sample.Pitch).Values16)
                << c.what << ", zone " << i;
        }
        // Fewer jobs than the 6 zones, nearly as many, and more than there are. Values, pitch and
        // tuning must be equal exactly, without a tolerance, and in the same order.
        for (int jobs : {2, 5, 16}) {
            const ZoneRendering many = RenderZones(c.r, T().square, c.t2, f, RenderOptions{jobs});
            ASSERT_EQ(many.Set.Zones.size(), one.Set.Zones.size()) << c.what << ", " << jobs;
            for (std::size_t i = 0; i < one.Set.Zones.size(); ++i) {
                const PreparedSample& a = one.Set.Zones[i].Sample;
                const PreparedSample& b = many.Set.Zones[i].Sample;
                EXPECT_EQ(a.Values16, b.Values16) << c.what << ", " << jobs << " jobs, zone " << i;
                EXPECT_EQ(a.Pitch, b.Pitch) << c.what << ", " << jobs << " jobs, zone " << i;
                EXPECT_EQ(a.XI, b.XI) << c.what << ", " << jobs << " jobs, zone " << i;
            }
        }
    }
}

TEST(Zones, ARefusedZoneIsAProblemAndTheOthersAreMade)
{
    TInstrumentRec r = Tone(440);
    r.Osc1Freq = ToReal48(4000);
    // The notes are 60, 84, 108 and 127, reached from about 69. Oscillator 1 at 4000 Hz goes to
    // about 9514 Hz for C-6, but to 4000 * 2^(39/12) = 38054.63 Hz for C-8, and higher still for
    // G-9. Both lists must keep the order of the notes with four jobs at work.
    const ZoneRendering z = RenderZones(r, T().square, T().sine, XIZones("C-4,C-6,C-8,G-9"), RenderOptions{4});
    ASSERT_EQ(z.Set.Zones.size(), 2u);
    EXPECT_EQ(z.Set.Zones[0].Note, 60);
    EXPECT_EQ(z.Set.Zones[1].Note, 84);
    ASSERT_EQ(z.Problems.size(), 2u);
    EXPECT_EQ(z.Problems[0].Note, 108);
    EXPECT_EQ(z.Problems[0].Message, "zone C-8: oscillator 1's frequency would be 38054.63 Hz, above 32000");
    EXPECT_EQ(z.Problems[1].Note, 127);
}

TEST(Zones, AnInstrumentWithoutAPitchCannotBeTransposed)
{
    TInstrumentRec silent = Tone(440);
    silent.Osc1Ampl = silent.Osc2Ampl = ToReal48(0);
    // No zone can be placed without a pitch to start from, so this is thrown for the whole set and
    // not gathered in Problems as one zone's refusal is.
    try {
        RenderZones(silent, T().square, T().sine, XIZones("C-4"));
        FAIL() << "silence transposed";
    } catch (const RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("silent"), std::string::npos) << e.what();
    }
}

TEST(Zones, WithoutAPlanOneZoneIsTheInstrumentItself)
{
    const TInstrumentRec r = Tone(440);
    ExportFormat f = XIZones("off");
    const ZoneRendering z = RenderZones(r, T().square, T().sine, f);
    ASSERT_EQ(z.Set.Zones.size(), 1u);
    EXPECT_EQ(z.Set.Zones[0].Note, 69);
    // Set after the zones are rendered, for the plain sample alone: tuned automatically, it must
    // have the same values as the single zone, which took its note, 69, from the instrument's own
    // pitch.
    f.Tune.Mode = TuneMode::Auto;
    EXPECT_EQ(z.Set.Zones[0].Sample.Values16, PrepareSample(RenderTone(r), r, f).Values16);
}

TEST(Zones, ExportFormatNamesWhatCannotHoldThem)
{
    ExportFormat f = XIZones("C-4:C-5/1");
    EXPECT_FALSE(f.Plain());
    f.Loop = {};
    f.Container = SampleContainer::Wave;
    EXPECT_EQ(ExportFormatProblem(f, 1000).rfind("--zones: a .wav file holds one sample", 0), 0u);
    f.Container = SampleContainer::Raw;
    EXPECT_EQ(ExportFormatProblem(f, 1000).rfind("--zones: a .raw file holds one sample", 0), 0u);
    EXPECT_EQ(HeldBy(SampleContainer::Wave, f).Zones, ZonePlan{});
}

TEST(ZoneExport, AnXIHoldsEachZoneWithItsLoopTuningAndTheKeyMap)
{
    const test::TempDir dir("zones");
    const TInstrumentRec r = Tone(440);
    for (int bits : {16, 8}) {
        ExportFormat f = XIZones("C-3,C-5,G-6,C-8");
        f.Bits = bits;
        f.Rate = 32000;
        const std::string path = (dir / ("z" + std::to_string(bits) + ".xi")).string();
        const WrittenSample w = WriteSampleFile(path, f, r, T().square, T().sine, RenderOptions{3});
        EXPECT_EQ(w.Zones, 4u);
        EXPECT_TRUE(w.ZoneProblems.empty());
        const ZoneSet zones = RenderZones(r, T().square, T().sine, f).Set;
        const test::Bytes b = test::ReadBytes(path);
        // A fixed part of 298 bytes, then four sample headers of 40 bytes each, and only after all
        // the headers the sample data.
        ASSERT_GE(b.size(), 298u + 4 * 40) << bits;
        EXPECT_EQ(std::string(b.begin(), b.begin() + 21), "Extended Instrument: ");
        EXPECT_EQ(b[296] | b[297] << 8, 4);
        // One byte per key for 96 keys, bytes 66 to 161, standing for notes 12 to 107. The highest
        // zone's note, 108, lies just above them, yet the top key must still play that zone,
        // number 3.
        const std::vector<int> map = KeyMap(zones, 12, 107);
        EXPECT_EQ(std::vector<int>(b.begin() + 66, b.begin() + 162), map);
        EXPECT_EQ(b[66], 0);
        EXPECT_EQ(b[161], 3);
        std::size_t at = 298 + 4 * 40;
        const std::uint32_t width = static_cast<std::uint32_t>(bits / 8);
        for (std::size_t i = 0; i < 4; ++i) {
            const PreparedSample& s = zones.Zones[i].Sample;
            const std::size_t h = 298 + 40 * i;
            ASSERT_TRUE(s.Loop);
            // The header counts in bytes, hence the width, and holds the loop's length where the
            // sample has its end. A 16-bit loop from 100 to 300 is stored as 200 and 400.
            EXPECT_EQ(Le32(b, h), s.Count() * width) << i;
            EXPECT_EQ(Le32(b, h + 4), s.Loop->Start * width) << i;
            EXPECT_EQ(Le32(b, h + 8), (s.Loop->End - s.Loop->Start) * width) << i;
            EXPECT_EQ(static_cast<std::int8_t>(b[h + 13]), s.XI.Finetune) << i;
            EXPECT_EQ(static_cast<std::int8_t>(b[h + 16]), s.XI.RelativeNote) << i;
            EXPECT_EQ(b[h + 14], (bits == 16 ? 0x10 : 0) | 0x01) << i;
            // Each sample's deltas start afresh.
            std::int32_t last = 0;
            for (std::int64_t k = 0; k < s.Count(); ++k) {
                std::int32_t v;
                if (bits == 16) {
                    // Each stored number is the difference from the value before, modulo 65536,
                    // and the cast wraps the sum back: after 30000 a delta of 5536 gives 35536,
                    // which reads as -30000. The 8-bit branch wraps at 256 in the same way.
                    last = static_cast<std::int16_t>(last + (b.at(at) | b.at(at + 1) << 8));
                    v = s.Values16[static_cast<std::size_t>(k)];
                } else {
                    last = static_cast<std::int8_t>(last + b.at(at));
                    v = s.Values8[static_cast<std::size_t>(k)];
                }
                at += width;
                ASSERT_EQ(last, v) << "zone " << i << " value " << k;
            }
        }
        EXPECT_EQ(at, b.size());
    }
}

TEST(ZoneExport, WhatCannotBeWrittenIsToldAndWhatCanIsWritten)
{
    const test::TempDir dir("zones");
    TInstrumentRec r = Tone(440);
    const std::string path = (dir / "x.xi").string();
    // 17 zones: refused before anything is rendered or written.
    try {
        // C-2 to E-3 is 36 to 52, so 17 notes, one over the limit.
        WriteSampleFile(path, XIZones("C-2:E-3/1"), r, T().square, T().sine);
        FAIL() << "17 zones in an XI";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "--zones C-2:E-3/1: 17 zones, but 16 is the .xi format's limit");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // Zones that cannot be made are told; the others are written.
    r.Osc1Freq = ToReal48(4000);
    const WrittenSample w = WriteSampleFile(path, XIZones("C-4,C-8,G-9"), r, T().square, T().sine);
    EXPECT_EQ(w.Zones, 1u);
    ASSERT_EQ(w.ZoneProblems.size(), 2u);
    // The low byte of the sample count: the file is laid out for the zones made, not for those
    // planned.
    EXPECT_EQ(test::ReadBytes(path).at(296), 1);
    // None made: nothing written, each zone's problem a line.
    std::filesystem::remove(path);
    try {
        WriteSampleFile(path, XIZones("C-8,G-9"), r, T().square, T().sine);
        FAIL() << "no zone made";
    } catch (const RuntimeError& e) {
        const std::string why = e.what();
        EXPECT_EQ(why.substr(0, 9), "zone C-8:") << why;
        EXPECT_NE(why.find("\nzone G-9: "), std::string::npos) << why;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ZoneExport, AContainerOfZonesOnlyGetsOneZoneAtTheInstrumentsPitch)
{
    const test::TempDir dir("zones");
    ExportFormat f;
    // No plan is set, yet the container holds only zones, so one is made at the measured pitch,
    // key 69 for 440 Hz.
    f.Container = SampleContainer::Sfz;
    const std::string path = (dir / "one.sfz").string();
    const WrittenSample w = WriteSampleFile(path, f, Tone(440), T().square, T().sine);
    EXPECT_EQ(w.Zones, 1u);
    const std::string sfz = test::ReadText(path);
    EXPECT_NE(sfz.find("pitch_keycenter=69"), std::string::npos) << sfz;
    // Without a pitch of its own it needs the note it is to sound.
    TInstrumentRec silent = Tone(440);
    silent.Osc1Ampl = silent.Osc2Ampl = ToReal48(0);
    const std::string quiet = (dir / "quiet.sfz").string();
    EXPECT_THROW(WriteSampleFile(quiet, f, silent, T().square, T().sine), RuntimeError);
    EXPECT_FALSE(std::filesystem::exists(quiet));
    // The tune gives the silent instrument a note, C-3 or 48, in place of a measured one, and the
    // same write now goes through.
    f.Tune = *ParseTune("C-3");
    EXPECT_EQ(WriteSampleFile(quiet, f, silent, T().square, T().sine).Zones, 1u);
    EXPECT_NE(test::ReadText(quiet).find("pitch_keycenter=48"), std::string::npos) << test::ReadText(quiet);
}

} // namespace
} // namespace tph
