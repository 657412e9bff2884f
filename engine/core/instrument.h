// The settings record; its 456-byte image is also the instrument file.
#pragma once

#include "dsp/real48.h"
#include "core/short_string.h"

#include <cstddef>
#include <cstdint>

namespace tph {

using Boolean = std::uint8_t; // written 0 or 1, read as true when non-zero

// Member order and widths are the file layout: inserting or resizing a field moves all that follow
// it. The Gap members spell out the filler bytes, so the compiler adds no padding of its own and
// every byte of the image belongs to a member.
struct TInstrumentRec {
    std::array<std::uint8_t, 10> Header{};
    // Takes 41 bytes, the length byte and 40 characters, so it ends at byte 50.
    ShortString<40> InstrName;
    // The number in a gap's name is its byte offset. This one brings the reals after it to an even
    // offset, 52.
    std::uint8_t Gap51 = 0;
    Real48 SampleLength;
    Real48 Osc1Freq;
    Real48 Osc2Freq;
    Real48 Osc1Ampl;
    Real48 Osc2Ampl;
    std::uint8_t Osc1Kind = 0;
    std::uint8_t Gap83 = 0;
    Real48 Osc1Param1;
    Real48 Osc1Param2;
    // A byte of 1 and a byte of 2 both read as true, yet make two records unequal.
    Boolean Osc1Upper = 0;
    Boolean Osc1Lower = 0;
    std::uint8_t Osc1ParabolicMode = 0;
    std::uint8_t Osc1Reserved = 0;
    ShortString<128> Osc1CustomFile;
    // No gap follows here, unlike after Osc1Kind: this byte sits at the odd offset 229, so the
    // next real is already at an even one.
    std::uint8_t Osc2Kind = 0;
    Real48 Osc2Param1;
    Real48 Osc2Param2;
    Boolean Osc2Upper = 0;
    Boolean Osc2Lower = 0;
    std::uint8_t Osc2ParabolicMode = 0;
    std::uint8_t Osc2Reserved = 0;
    ShortString<128> Osc2CustomFile;
    Boolean Osc1EnvOn = 0;
    std::int32_t Osc1Attack = 0;
    std::int32_t Osc1Decay = 0;
    Boolean Osc2EnvOn = 0;
    // Fills bytes 385 to 387, so that the 32-bit field after it starts at 388, a multiple of four.
    std::array<std::uint8_t, 3> Gap385{};
    std::int32_t Osc2Attack = 0;
    std::int32_t Osc2Decay = 0;
    Boolean SmoothOn = 0;
    std::uint8_t Gap397 = 0;
    Real48 SmoothPower;
    Boolean PinchOn = 0;
    std::uint8_t Gap405 = 0;
    Real48 PinchPower;
    Real48 PinchThreshold;
    Boolean SlideOn = 0;
    std::uint8_t Gap419 = 0;
    Real48 SlideRatio;
    Boolean SlideUpDown = 0;
    std::uint8_t Gap427 = 0;
    Real48 OverDrive;
    Real48 Attenuate;
    Boolean AutoSync = 0;
    std::uint8_t Gap441 = 0;
    Real48 IntMul;
    Real48 DivFact;
    // Rounds the size up from 454 to 456, a multiple of four; without it the compiler would pad
    // the end with bytes that no member initialises.
    std::array<std::uint8_t, 2> Gap454{};

    // Compares member by member, gaps included, and in the names also the characters behind the
    // text. Two records that show the same settings can therefore differ.
    friend bool operator==(const TInstrumentRec&, const TInstrumentRec&) = default;
};

// The checks below hold the struct to this size, so a new field has to take its bytes from a gap.
constexpr std::size_t InstrumentRecSize = 456;

// The build stops here when a change moves a field. The gaps between the first and the last have
// no check of their own, as the fields on both sides pin them down.
static_assert(sizeof(TInstrumentRec) == InstrumentRecSize);
static_assert(offsetof(TInstrumentRec, Header) == 0);
static_assert(offsetof(TInstrumentRec, InstrName) == 10);
static_assert(offsetof(TInstrumentRec, Gap51) == 51);
static_assert(offsetof(TInstrumentRec, SampleLength) == 52);
static_assert(offsetof(TInstrumentRec, Osc1Freq) == 58);
static_assert(offsetof(TInstrumentRec, Osc2Freq) == 64);
static_assert(offsetof(TInstrumentRec, Osc1Ampl) == 70);
static_assert(offsetof(TInstrumentRec, Osc2Ampl) == 76);
// 52 + 5 x 6 = 82: five six-byte reals lie between the name's gap and this byte.
static_assert(offsetof(TInstrumentRec, Osc1Kind) == 82);
static_assert(offsetof(TInstrumentRec, Osc1Param1) == 84);
static_assert(offsetof(TInstrumentRec, Osc1Param2) == 90);
static_assert(offsetof(TInstrumentRec, Osc1Upper) == 96);
static_assert(offsetof(TInstrumentRec, Osc1Lower) == 97);
static_assert(offsetof(TInstrumentRec, Osc1ParabolicMode) == 98);
static_assert(offsetof(TInstrumentRec, Osc1Reserved) == 99);
static_assert(offsetof(TInstrumentRec, Osc1CustomFile) == 100);
static_assert(offsetof(TInstrumentRec, Osc2Kind) == 229);
static_assert(offsetof(TInstrumentRec, Osc2Param1) == 230);
static_assert(offsetof(TInstrumentRec, Osc2Param2) == 236);
static_assert(offsetof(TInstrumentRec, Osc2Upper) == 242);
static_assert(offsetof(TInstrumentRec, Osc2Lower) == 243);
static_assert(offsetof(TInstrumentRec, Osc2ParabolicMode) == 244);
static_assert(offsetof(TInstrumentRec, Osc2Reserved) == 245);
static_assert(offsetof(TInstrumentRec, Osc2CustomFile) == 246);
// 246 + 129 = 375: the second file name is a length byte and 128 characters.
static_assert(offsetof(TInstrumentRec, Osc1EnvOn) == 375);
static_assert(offsetof(TInstrumentRec, Osc1Attack) == 376);
static_assert(offsetof(TInstrumentRec, Osc1Decay) == 380);
static_assert(offsetof(TInstrumentRec, Osc2EnvOn) == 384);
static_assert(offsetof(TInstrumentRec, Osc2Attack) == 388);
static_assert(offsetof(TInstrumentRec, Osc2Decay) == 392);
static_assert(offsetof(TInstrumentRec, SmoothOn) == 396);
static_assert(offsetof(TInstrumentRec, SmoothPower) == 398);
static_assert(offsetof(TInstrumentRec, PinchOn) == 404);
static_assert(offsetof(TInstrumentRec, PinchPower) == 406);
static_assert(offsetof(TInstrumentRec, PinchThreshold) == 412);
static_assert(offsetof(TInstrumentRec, SlideOn) == 418);
static_assert(offsetof(TInstrumentRec, SlideRatio) == 420);
static_assert(offsetof(TInstrumentRec, SlideUpDown) == 426);
static_assert(offsetof(TInstrumentRec, OverDrive) == 428);
static_assert(offsetof(TInstrumentRec, Attenuate) == 434);
static_assert(offsetof(TInstrumentRec, AutoSync) == 440);
static_assert(offsetof(TInstrumentRec, IntMul) == 442);
static_assert(offsetof(TInstrumentRec, DivFact) == 448);
static_assert(offsetof(TInstrumentRec, Gap454) == 454);

// The fields of one oscillator, so code that serves both takes a number.
struct OscFields {
    // Being references, the members cannot be pointed at another record later, and they must not
    // be used once the record is gone. Their order is the order in which Osc lists the fields.
    Real48& Freq;
    Real48& Ampl;
    std::uint8_t& Kind;
    Real48& Param1;
    Real48& Param2;
    Boolean& Upper;
    Boolean& Lower;
    std::uint8_t& ParabolicMode;
    std::uint8_t& Reserved;
    ShortString<128>& CustomFile;
    Boolean& EnvOn;
    std::int32_t& Attack;
    std::int32_t& Decay;
};

// Takes the record by non-const reference, so code that holds a const one has to work on a copy.
OscFields Osc(TInstrumentRec& rec, int n); // n is 1 or 2

// Writes the defaults into the record's fields only (SlideRatio 0.007); the
// main window's controls add their own effect on top.
void SetDefaultFields(TInstrumentRec& rec);

// The record as a freshly started program holds it: the defaults after the
// controls' start-up effect, which leaves SlideRatio at 0.00699.
TInstrumentRec FreshInstrument();

} // namespace tph
