/*
 * Tests the check that judges an instrument record and the reader that fetches one from disk. The
 * tests start from FreshInstrument, change fields, and hand the record to FirstBadField, which
 * gives nullopt for a record it accepts and otherwise a text naming the first fault. The last test
 * writes real files to a temporary folder and compares the image read back with the expected
 * record, size and identity.
 */
#include "core/instrument.h"
#include "dsp/real48.h"
#include "edit/randomise.h"
#include "files/instrument_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace tph;

namespace {

// The pointer to member picks the field, so one helper serves the different Real48 fields; the
// value is rounded to 48 bits as it is stored.
void PutReal(TInstrumentRec& r, Real48 TInstrumentRec::*field, long double v) { r.*field = ToReal48(v); }

} // namespace

TEST(InstrumentFileCheck, WhatTheProgramWritesPasses)
{
    EXPECT_EQ(FirstBadField(FreshInstrument()), std::nullopt);
    for (std::uint64_t seed = 1; seed <= 40; ++seed)
        EXPECT_EQ(FirstBadField(RandomInstrument(seed).Instrument), std::nullopt) << seed;
    // (The presets pass too: tessaphon-render renders them all unforced.)
    // The ends of the controls' ranges, and what the boxes take.
    TInstrumentRec r = FreshInstrument();
    PutReal(r, &TInstrumentRec::SampleLength, 500);
    PutReal(r, &TInstrumentRec::Osc1Freq, 0.001L); // the box takes any value above 0
    PutReal(r, &TInstrumentRec::Osc2Freq, 32000);
    // The float is widened before the product, so its rounding error comes along: the sum is close
    // to 5000 * 0.1998 + 1 = 1000, but not exactly that.
    PutReal(r, &TInstrumentRec::Osc1Param1, 5000 * static_cast<long double>(0.1998f) + 1);
    PutReal(r, &TInstrumentRec::Osc2Param1, static_cast<long double>(0.009995f));
    PutReal(r, &TInstrumentRec::Attenuate, 0.001L);
    PutReal(r, &TInstrumentRec::IntMul, -3);
    r.Osc1Decay = 240000;
    // 255 passes as a kind although 13 is refused below, so the accepted kinds are not one
    // unbroken range.
    r.Osc1Kind = 255;
    r.InstrName.len = 40;
    r.Header[0] = 0x99; // carried, never judged
    r.Gap454[1] = 7;
    EXPECT_EQ(FirstBadField(r), std::nullopt);
}

TEST(InstrumentFileCheck, NamesTheFirstValueTheProgramNeverWrites)
{
    using Change = std::function<void(TInstrumentRec&)>;
    // Several texts stop short of the range, since only the start of the message is compared.
    const std::pair<Change, const char*> cases[] = {
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::SampleLength, 0); }, "SampleLength 0 is not 0.05 to 500"},
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::SampleLength, 500.05L); }, "SampleLength 500.05 is not"},
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::Osc2Freq, -5); }, "Osc2Freq -5 is not above 0"},
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::Osc1Freq, 32001); }, "Osc1Freq 32001 is not above 0"},
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::Osc1Ampl, 10.5L); }, "Osc1Ampl 10.5 is not 0 to 10"},
        {[](TInstrumentRec& r) { r.Osc1Kind = 13; }, "Osc1Kind 13 is no waveform"},
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::Osc2Param1, 0.001L); }, "Osc2Param1 0.001 is not"},
        {[](TInstrumentRec& r) { r.Osc2Upper = 2; }, "Osc2Upper 2 is neither 0 nor 1"},
        {[](TInstrumentRec& r) { r.Osc1ParabolicMode = 4; }, "Osc1ParabolicMode 4 is not 0 to 3"},
        {[](TInstrumentRec& r) { r.Osc2CustomFile.len = 129; }, "Osc2CustomFile's length 129 is over 128"},
        {[](TInstrumentRec& r) { r.Osc2Attack = 30001; }, "Osc2Attack 30001 is not 0 to 30000 ms"},
        {[](TInstrumentRec& r) { r.Osc1Decay = -1; }, "Osc1Decay -1 is not 0 to 240000 ms"},
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::SlideRatio, 0.000003L); }, "SlideRatio 3e-06 is not 3e-05 to 0.3"},
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::OverDrive, 0.5L); }, "OverDrive 0.5 is not 1 to 10.99"},
        {[](TInstrumentRec& r) { PutReal(r, &TInstrumentRec::DivFact, 0); }, "DivFact is 0"},
        {[](TInstrumentRec& r) { r.Osc1Param2.b = {0, 0, 0, 1, 0, 0}; }, "Osc1Param2 is no stored number"},
        // Two faults: the one earlier in the file is named.
        {[](TInstrumentRec& r) { r.AutoSync = 9; r.InstrName.len = 41; }, "InstrName's length 41 is over 40"},
    };
    for (const auto& [change, text] : cases) {
        TInstrumentRec r = FreshInstrument();
        change(r);
        const auto bad = FirstBadField(r);
        // Fatal on purpose: the next line dereferences the result, which must not be empty.
        ASSERT_TRUE(bad) << text;
        // A search from position 0 can match only at the very start, so 0 means the message begins
        // with the text; otherwise it gives npos.
        EXPECT_EQ(bad->rfind(text, 0), 0u) << *bad;
    }
    // The record is a good one, so the size passed in is the only fault; 457 shows that a single
    // extra byte is enough.
    EXPECT_EQ(FirstBadField(FreshInstrument(), 1000), "size 1000 bytes, not 456");
    EXPECT_EQ(FirstBadField(FreshInstrument(), 457), "size 457 bytes, not 456");
}

TEST(InstrumentFileCheck, AFileIsReadOnceWithItsSizeAndIdentity)
{
    test::TempDir dir("tph-instrument-file");
    const std::string path = (dir / "long.tph").string();
    test::Bytes bytes(1000, 0);
    const TInstrumentRec fresh = FreshInstrument();
    std::memcpy(bytes.data(), &fresh, sizeof fresh);
    test::WriteBytes(path, bytes);
    const InstrumentImage image = ReadInstrumentFile(path);
    EXPECT_EQ(image.Instrument, fresh);
    // Size is the length of the whole file, not the 456 bytes that fill the record.
    EXPECT_EQ(image.Size, 1000u);
    EXPECT_EQ(image.Id, IdentityOf(path));
    // One byte less than the record needs: the read must throw, not return a partly filled image.
    test::WriteBytes(path, bytes.data(), 455);
    try {
        ReadInstrumentFile(path);
        ADD_FAILURE() << "a short file was read";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}
