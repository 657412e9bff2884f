/*
 * Builds WAVE and XI headers byte by byte and writes them, or no header at all, in front of the
 * rendered 16-bit samples. A header goes out first and already holds the data size, so that size
 * is computed from the sample count before rendering and must match what the renderer then
 * delivers. Headers start as zeros, so a field that is not set stays zero. The formats share one
 * write step, which is told whether to delta code the samples.
 */
#include "sample_writers.h"

#include "errors.h"
#include "out_file.h"
#include "renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tph {

namespace {

// Stores the low 16 bits, low byte first, and drops the rest; Put32 relies on that, so 0x12345678
// becomes 78 56 34 12.
template <std::size_t N>
void Put16(std::array<std::uint8_t, N>& h, std::size_t at, std::uint32_t v)
{
    h[at] = static_cast<std::uint8_t>(v);
    h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

template <std::size_t N>
void Put32(std::array<std::uint8_t, N>& h, std::size_t at, std::uint32_t v)
{
    Put16(h, at, v);
    Put16(h, at + 2, v >> 16);
}

template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& h, std::size_t at, const char* text)
{
    // The terminating zero is not copied, so a text can end right where the next field begins.
    std::memcpy(h.data() + at, text, std::strlen(text));
}

// The number of data bytes, when it and the sizes derived from it (`extra`
// bytes more) fit the format's 32-bit size fields. A sample longer than
// that (more than 13 hours, which only a file or --length can ask for)
// would need a header that lies; it is refused before the file is created,
// with the text of a file that grew too large.
std::uint32_t DataBytes(const TInstrumentRec& r, std::uint32_t extra)
{
    const std::uint32_t count = static_cast<std::uint32_t>(RenderedSampleCount(r));
    // Widened before doubling, so the product cannot wrap. With 36 extra bytes the largest size
    // that passes is 4294967258.
    const std::uint64_t bytes = 2 * std::uint64_t{count};
    if (bytes + extra > UINT32_MAX)
        throw InOutError(ioDiskFull);
    return static_cast<std::uint32_t>(bytes);
}

template <std::size_t N>
void PutPoints(XIHeader& h, std::size_t at, const std::uint16_t (&points)[N])
{
    // 24 values take 48 bytes: the list at 162 ends at 210, where the second starts, and that one
    // ends at 258, where the point counts are.
    static_assert(N == 24);
    for (std::size_t i = 0; i < N; ++i)
        Put16(h, at + 2 * i, points[i]);
}

void Write(const std::string& path, const std::uint8_t* header, std::size_t headerSize,
           const TInstrumentRec& r, const WaveTable& t1, const WaveTable& t2, bool deltaCoded,
           const RenderOptions& options)
{
    OutFile f(path);
    f.Write(header, headerSize);
    RenderSample(r, t1, t2, deltaCoded, f, options);
    // An exception while rendering skips this, so an unfinished file is never committed.
    f.Commit();
}

} // namespace

WaveHeader BuildWaveHeader(const TInstrumentRec& Instrument)
{
    const std::uint32_t d = DataBytes(Instrument, 36);
    WaveHeader h{};
    PutText(h, 0, "RIFF");
    Put32(h, 4, 36u + d);
    PutText(h, 8, "WAVE");
    PutText(h, 12, "fmt ");
    Put32(h, 16, 16);
    Put16(h, 20, 1);     // PCM
    Put16(h, 22, 1);     // mono
    Put32(h, 24, 44100);
    Put32(h, 28, 88200);
    Put16(h, 32, 2);
    Put16(h, 34, 16);
    PutText(h, 36, "data");
    Put32(h, 40, d);
    return h;
}

void FillXIVolumeEnvelope(XIHeader& header)
{
    // Pairs of tick and level. Only the first two are in use: the sustain holds level 64 at tick
    // 0, and after release it falls to 0 by tick 49.
    static constexpr std::uint16_t points[24] = {0, 64, 49, 0, 80, 0, 80, 0, 80, 0, 80, 0,
                                                 80, 0, 80, 0, 80, 0, 90, 0, 100, 0, 110, 0};
    PutPoints(header, 162, points);
}

void FillXIPanningEnvelope(XIHeader& header)
{
    static constexpr std::uint16_t points[24] = {0, 32, 10, 40, 30, 24, 50, 32, 60, 32, 70, 32,
                                                 80, 32, 90, 32, 100, 32, 110, 32, 120, 32, 130, 32};
    PutPoints(header, 210, points);
}

XIHeader BuildXIHeader(const TInstrumentRec& Instrument)
{
    const std::uint32_t d = DataBytes(Instrument, 0);
    XIHeader h{};
    PutText(h, 0, "Extended Instrument: ");
    PutText(h, 21, "Tessaphon Instrument  ");
    h[43] = 0x1A;
    PutText(h, 44, "Tessaphon 0.93beta  ");
    Put16(h, 64, 0x0102);
    // 66..161: every note plays sample 0.
    FillXIVolumeEnvelope(h);
    FillXIPanningEnvelope(h);
    h[258] = 2;  // volume points in use
    h[259] = 6;  // panning points in use
    h[266] = 3;  // volume envelope on, with sustain (on point 0)
    h[267] = 0;  // panning envelope off
    Put16(h, 272, 128); // fadeout
    Put16(h, 296, 1);   // one sample
    Put32(h, 298, d);
    Put32(h, 302, 0);   // no loop
    Put32(h, 306, 0);
    h[310] = 64;        // volume
    // As a signed byte, 228 - 256 = -28. With the relative note this is 17 - 28/128 = 16.78
    // semitones above 8363 Hz, so C-4 plays at about 22046 Hz, half the rendering's 44100.
    h[311] = 0xE4;      // finetune -28
    h[312] = 0x10;      // 16-bit data
    h[313] = 0x80;      // panning
    h[314] = 0x11;      // relative note +17
    h[315] = 0x16;
    // At most 20 characters land in 316..335, so the header's last two bytes stay zero and a
    // longer name is cut.
    const std::size_t len = std::min<std::size_t>(Instrument.InstrName.size(), 20);
    std::memcpy(h.data() + 316, Instrument.InstrName.chars.data(), len);
    return h;
}

void WriteWaveFile(const std::string& path, const TInstrumentRec& Instrument,
                   const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                   const RenderOptions& Options)
{
    const WaveHeader h = BuildWaveHeader(Instrument);
    Write(path, h.data(), h.size(), Instrument, WaveTable1, WaveTable2, false, Options);
}

void WriteRawFile(const std::string& path, const TInstrumentRec& Instrument,
                  const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                   const RenderOptions& Options)
{
    // There is no size field to fill, so the 32-bit limit is not checked here.
    Write(path, nullptr, 0, Instrument, WaveTable1, WaveTable2, false, Options);
}

void WriteXIFile(const std::string& path, const TInstrumentRec& Instrument,
                 const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                   const RenderOptions& Options)
{
    const XIHeader h = BuildXIHeader(Instrument);
    // XI stores each sample as the difference from the one before: 100, 103, 101 go out as 100, 3,
    // -2.
    Write(path, h.data(), h.size(), Instrument, WaveTable1, WaveTable2, true, Options);
}

void WriteWaveFile(const std::string& path, const TInstrumentRec& Instrument,
                   const WaveTable& WaveTable1, const WaveTable& WaveTable2)
{
    WriteWaveFile(path, Instrument, WaveTable1, WaveTable2, RenderOptions{});
}

void WriteRawFile(const std::string& path, const TInstrumentRec& Instrument,
                  const WaveTable& WaveTable1, const WaveTable& WaveTable2)
{
    WriteRawFile(path, Instrument, WaveTable1, WaveTable2, RenderOptions{});
}

void WriteXIFile(const std::string& path, const TInstrumentRec& Instrument,
                 const WaveTable& WaveTable1, const WaveTable& WaveTable2)
{
    WriteXIFile(path, Instrument, WaveTable1, WaveTable2, RenderOptions{});
}

} // namespace tph
