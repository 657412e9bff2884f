/*
 * Reads, checks and writes instrument files, which hold the bytes of a TInstrumentRec and nothing
 * else. Both readers gather the bytes in a local image first, so a short file raises an error
 * before any record is filled. FirstBadField goes through a table of fields and has Judge test
 * each by its rule, stopping at the first complaint. Loading does not run these checks; a caller
 * who wants them passes the record and the file's size to FirstBadField.
 */
#include "files/instrument_file.h"

#include "core/errors.h"
#include "dsp/wave_kind.h"
#include "edit/control_table.h"
#include "files/out_file.h"
#include "files/posix_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tph {

void LoadInstrument(const std::string& path, TInstrumentRec& rec)
{
    unsigned char image[InstrumentRecSize];
    // Only a record's worth is asked for, so a longer file loads and its tail is ignored.
    if (ReadFilePrefix(path, image, sizeof image) < sizeof image)
        throw InOutError(ioReadBeyondEnd);
    std::memcpy(&rec, image, sizeof image);
}

InstrumentImage ReadInstrumentFile(const std::string& path)
{
    const InFile f = OpenForReading(path);
    // The extra byte shows that a file goes on past the record, whatever size was reported for it.
    unsigned char image[InstrumentRecSize + 1];
    std::size_t got = 0;
    if (int err = ReadUpTo(f.fd, image, sizeof image, got))
        ThrowIoFromErrno(err);
    if (got < InstrumentRecSize)
        throw InOutError(ioReadBeyondEnd);
    InstrumentImage result;
    std::memcpy(&result.Instrument, image, InstrumentRecSize);
    // Takes the larger of the two, so a file reported as 0 bytes that still fills the image counts
    // as one byte longer than a record.
    result.Size = std::max<std::uintmax_t>(got, static_cast<std::uintmax_t>(f.st.st_size));
    // Device and inode number together identify the file itself, whichever path led to it.
    result.Id = {f.st.st_dev, f.st.st_ino};
    return result;
}

namespace {

const std::uint8_t* At(const TInstrumentRec& rec, std::size_t offset)
{
    return reinterpret_cast<const std::uint8_t*>(&rec) + offset;
}

// A real as the program stores one: zero is six zero bytes.
bool IsStoredForm(const std::uint8_t* b) { return b[0] != 0 || std::all_of(b, b + 6, [](std::uint8_t x) { return x == 0; }); }

long double RealAt(const std::uint8_t* b)
{
    // Copied out rather than read through a cast pointer, so the field's place in the record need
    // not suit the type's alignment.
    Real48 r;
    std::memcpy(&r, b, sizeof r);
    return ToExtended(r);
}

// What a field may hold: the values its control stores.
enum class Rule : std::uint8_t { Slider, Frequency, ShapeParameter, AnyReal, NonZero, Flag, Kind, ParabolicMode, Text };

struct Field {
    const char* Name;
    std::size_t Offset;
    Rule Kind;
    int Capacity = 0; // Text
};

// Takes name and offset from one word, so a complaint cannot name a different field from the one
// tested.
#define TPH_AT(name) #name, offsetof(TInstrumentRec, name)
// In the order of the record, so that the first one found is the first in the file.
const Field Fields[] = {
    {TPH_AT(InstrName), Rule::Text, 40},
    {TPH_AT(SampleLength), Rule::Slider},
    {TPH_AT(Osc1Freq), Rule::Frequency},
    {TPH_AT(Osc2Freq), Rule::Frequency},
    {TPH_AT(Osc1Ampl), Rule::Slider},
    {TPH_AT(Osc2Ampl), Rule::Slider},
    {TPH_AT(Osc1Kind), Rule::Kind},
    {TPH_AT(Osc1Param1), Rule::ShapeParameter},
    {TPH_AT(Osc1Param2), Rule::AnyReal},
    {TPH_AT(Osc1Upper), Rule::Flag},
    {TPH_AT(Osc1Lower), Rule::Flag},
    {TPH_AT(Osc1ParabolicMode), Rule::ParabolicMode},
    {TPH_AT(Osc1CustomFile), Rule::Text, 128},
    {TPH_AT(Osc2Kind), Rule::Kind},
    {TPH_AT(Osc2Param1), Rule::ShapeParameter},
    {TPH_AT(Osc2Param2), Rule::AnyReal},
    {TPH_AT(Osc2Upper), Rule::Flag},
    {TPH_AT(Osc2Lower), Rule::Flag},
    {TPH_AT(Osc2ParabolicMode), Rule::ParabolicMode},
    {TPH_AT(Osc2CustomFile), Rule::Text, 128},
    {TPH_AT(Osc1EnvOn), Rule::Flag},
    {TPH_AT(Osc1Attack), Rule::Slider},
    {TPH_AT(Osc1Decay), Rule::Slider},
    {TPH_AT(Osc2EnvOn), Rule::Flag},
    {TPH_AT(Osc2Attack), Rule::Slider},
    {TPH_AT(Osc2Decay), Rule::Slider},
    {TPH_AT(SmoothOn), Rule::Flag},
    {TPH_AT(SmoothPower), Rule::Slider},
    {TPH_AT(PinchOn), Rule::Flag},
    {TPH_AT(PinchPower), Rule::Slider},
    {TPH_AT(PinchThreshold), Rule::Slider},
    {TPH_AT(SlideOn), Rule::Flag},
    {TPH_AT(SlideRatio), Rule::Slider},
    {TPH_AT(SlideUpDown), Rule::Flag},
    {TPH_AT(OverDrive), Rule::Slider},
    {TPH_AT(Attenuate), Rule::Slider},
    {TPH_AT(AutoSync), Rule::Flag},
    {TPH_AT(IntMul), Rule::NonZero},
    {TPH_AT(DivFact), Rule::NonZero},
};
#undef TPH_AT

// The shape editor's Parameter 1: from Pulse's first step (0.009995 as a
// single-precision factor) to Circular's last (5000 x 0.1998 + 1).
long double MinShapeParameter() { return ToExtended(ToReal48(static_cast<long double>(0.009995f))); }
// Both limits pass through Real48 as a stored value does; otherwise a field holding the very end
// could fall outside by its rounding.
long double MaxShapeParameter() { return ToExtended(ToReal48(5000 * static_cast<long double>(0.1998f) + 1)); }

std::string Shown(long double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10Lg", v);
    return text;
}

// Returns the complaint, or nullopt when the field passes. The first switch settles the rules that
// need one byte; the numeric rules leave it through `default` and are judged below.
std::optional<std::string> Judge(const Field& f, const TInstrumentRec& rec)
{
    const std::uint8_t* b = At(rec, f.Offset);
    const std::string name = f.Name;
    switch (f.Kind) {
    case Rule::Text:
        // The first byte of a text field is its length, and only that is tested, not the
        // characters.
        if (b[0] > f.Capacity)
            return name + "'s length " + std::to_string(b[0]) + " is over " + std::to_string(f.Capacity);
        return std::nullopt;
    case Rule::Flag:
        if (b[0] > 1)
            return name + " " + std::to_string(b[0]) + " is neither 0 nor 1";
        return std::nullopt;
    case Rule::Kind:
        // wkNone is tested by itself because it lies outside the run of kinds that ends at
        // wkRampTooth.
        if (b[0] > wkRampTooth && b[0] != wkNone)
            return name + " " + std::to_string(b[0]) + " is no waveform";
        return std::nullopt;
    case Rule::ParabolicMode:
        if (b[0] > 3)
            return name + " " + std::to_string(b[0]) + " is not 0 to 3";
        return std::nullopt;
    default: break;
    }
    // A slider's field holds what the slider's two ends bound.
    const ControlEntry* c = f.Kind == Rule::Slider ? ControlAt(f.Offset) : nullptr;
    // These fields are 32-bit integers, so they must be settled before the six bytes of a real are
    // looked at. The slider's value is in seconds: an end of 2 allows up to 2000 ms.
    if (c && c->Type == FieldType::Milliseconds) {
        std::int32_t ms = 0;
        std::memcpy(&ms, b, sizeof ms);
        const std::int32_t most = Round(SliderValue(*c, c->Maximum) * 1000);
        if (ms < 0 || ms > most)
            return name + " " + std::to_string(ms) + " is not 0 to " + std::to_string(most) + " ms";
        return std::nullopt;
    }
    // Must come before the value is used: a Real48 with a zero exponent counts as 0 whatever its
    // other bits hold, so the range tests could not tell it from a true zero.
    if (!IsStoredForm(b))
        return name + " is no stored number (a zero exponent with other bits set)";
    const long double v = RealAt(b);
    long double lo = 0, hi = 0;
    switch (f.Kind) {
    case Rule::Slider: {
        // `c` is used without a test, so a field may have Rule::Slider only where ControlAt finds
        // an entry for its offset. The ends are rounded to Real48 to compare equal to what the
        // slider stores there.
        lo = ToExtended(ToReal48(SliderValue(*c, c->Minimum)));
        hi = ToExtended(ToReal48(SliderValue(*c, c->Maximum)));
        // A slider's value may fall as its position rises, which puts the larger bound at its
        // minimum.
        if (lo > hi)
            std::swap(lo, hi);
        break;
    }
    case Rule::Frequency:
        if (v <= 0 || v > MaxOscillatorFrequency())
            return name + " " + Shown(v) + " is not above 0 and at most " + Shown(MaxOscillatorFrequency());
        return std::nullopt;
    case Rule::ShapeParameter:
        lo = MinShapeParameter();
        hi = MaxShapeParameter();
        break;
    case Rule::NonZero:
        if (v == 0)
            return name + " is 0";
        return std::nullopt;
    // AnyReal ends here: being in stored form is all it asks.
    default: return std::nullopt;
    }
    if (v < lo || v > hi)
        return name + " " + Shown(v) + " is not " + Shown(lo) + " to " + Shown(hi);
    return std::nullopt;
}

} // namespace

std::optional<std::string> FirstBadField(const TInstrumentRec& rec, std::uintmax_t fileSize)
{
    // The size comes first, as the record alone cannot show that the file held more than was read
    // into it.
    if (fileSize != InstrumentRecSize)
        return "size " + std::to_string(fileSize) + " bytes, not " + std::to_string(InstrumentRecSize);
    for (const Field& f : Fields)
        if (auto why = Judge(f, rec))
            return why;
    return std::nullopt;
}

void SaveInstrument(const std::string& path, const TInstrumentRec& rec)
{
    OutFile out(path);
    out.Write(&rec, sizeof rec);
    // Reached only when Write has not raised an error.
    out.Commit();
}

} // namespace tph
