#include "formats/sample_writers.h"

#include "core/errors.h"
#include "files/out_file.h"
#include "formats/prepared_sample.h"
#include "render/renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tph {

namespace {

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
    const std::uint64_t bytes = 2 * std::uint64_t{count};
    if (bytes + extra > UINT32_MAX)
        throw InOutError(ioDiskFull);
    return static_cast<std::uint32_t>(bytes);
}

template <std::size_t N>
void PutPoints(XIHeader& h, std::size_t at, const std::uint16_t (&points)[N])
{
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
    f.Commit();
}

} // namespace

namespace {

// The fmt and data chunk headers; `riffSize` counts everything after
// offset 8, data and any later chunk included.
WaveHeader WaveHeaderFor(std::uint32_t riffSize, std::uint32_t d, int rate, int bits)
{
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(bits / 8);
    WaveHeader h{};
    PutText(h, 0, "RIFF");
    Put32(h, 4, riffSize);
    PutText(h, 8, "WAVE");
    PutText(h, 12, "fmt ");
    Put32(h, 16, 16);
    Put16(h, 20, 1);     // PCM
    Put16(h, 22, 1);     // mono
    Put32(h, 24, static_cast<std::uint32_t>(rate));
    Put32(h, 28, static_cast<std::uint32_t>(rate) * frameBytes);
    Put16(h, 32, frameBytes);
    Put16(h, 34, static_cast<std::uint32_t>(bits));
    PutText(h, 36, "data");
    Put32(h, 40, d);
    return h;
}

} // namespace

WaveHeader BuildWaveHeader(const TInstrumentRec& Instrument)
{
    const std::uint32_t d = DataBytes(Instrument, 36);
    return WaveHeaderFor(36u + d, d, RenderRate, 16);
}

void FillXIVolumeEnvelope(XIHeader& header)
{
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

namespace {

// The XI sample header's loop, type and tuning fields.
struct XISampleFields {
    std::uint32_t LoopStart = 0; // in bytes
    std::uint32_t LoopLength = 0;
    bool Loop = false;
    bool SixteenBit = true;
    XITuning Tuning = FixedXITuning;
};

XIHeader XIHeaderFor(const TInstrumentRec& Instrument, std::uint32_t d, const XISampleFields& x)
{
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
    Put32(h, 302, x.LoopStart);
    Put32(h, 306, x.LoopLength);
    h[310] = 64;        // volume
    h[311] = static_cast<std::uint8_t>(x.Tuning.Finetune);
    // Bit 4: 16-bit data; bits 0-1: 1 for a forward loop.
    h[312] = static_cast<std::uint8_t>((x.SixteenBit ? 0x10 : 0) | (x.Loop ? 0x01 : 0));
    h[313] = 0x80;      // panning
    h[314] = static_cast<std::uint8_t>(x.Tuning.RelativeNote);
    h[315] = 0x16;
    const std::size_t len = std::min<std::size_t>(Instrument.InstrName.size(), 20);
    std::memcpy(h.data() + 316, Instrument.InstrName.chars.data(), len);
    return h;
}

} // namespace

XIHeader BuildXIHeader(const TInstrumentRec& Instrument)
{
    return XIHeaderFor(Instrument, DataBytes(Instrument, 0), XISampleFields{});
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
    Write(path, nullptr, 0, Instrument, WaveTable1, WaveTable2, false, Options);
}

void WriteXIFile(const std::string& path, const TInstrumentRec& Instrument,
                 const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                 const RenderOptions& Options)
{
    const XIHeader h = BuildXIHeader(Instrument);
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

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Append32(Bytes& b, std::uint32_t v)
{
    Append16(b, v);
    Append16(b, v >> 16);
}

void AppendText(Bytes& b, const char* t) { b.insert(b.end(), t, t + std::strlen(t)); }

// The data bytes as the container stores them: 16-bit little-endian or
// 8-bit values, 8-bit WAVE unsigned, XI data delta-coded.
Bytes DataOf(const PreparedSample& s, SampleContainer c)
{
    Bytes b;
    if (s.Bits == 8) {
        b.reserve(s.Values8.size());
        std::uint8_t last = 0;
        for (std::int8_t v : s.Values8) {
            const auto u = static_cast<std::uint8_t>(v);
            if (c == SampleContainer::XI)
                b.push_back(static_cast<std::uint8_t>(u - last));
            else if (c == SampleContainer::Wave)
                b.push_back(static_cast<std::uint8_t>(u ^ 0x80));
            else
                b.push_back(u);
            last = u;
        }
    } else {
        b.reserve(2 * s.Values16.size());
        std::uint16_t last = 0;
        for (std::int16_t v : s.Values16) {
            const auto u = static_cast<std::uint16_t>(v);
            Append16(b, c == SampleContainer::XI ? static_cast<std::uint16_t>(u - last) : u);
            last = u;
        }
    }
    return b;
}

std::uint32_t Fits32(std::uint64_t n)
{
    if (n > UINT32_MAX)
        throw InOutError(ioDiskFull);
    return static_cast<std::uint32_t>(n);
}

// The sampler chunk: the MIDI pitch and at most one forward loop, whose
// end is its last value (inclusive, as the chunk counts). Without a tuning
// the pitch fields keep the chunk's defaults, unity note 60 and no
// fraction, which claim nothing about the sound.
Bytes SmplChunk(const PreparedSample& s)
{
    const SmplTuning t = s.Tuned ? SmplTuningFor(s.Pitch) : SmplTuning{};
    const std::uint32_t loops = s.Loop ? 1 : 0;
    Bytes b;
    AppendText(b, "smpl");
    Append32(b, 36 + 24 * loops);
    Append32(b, 0); // manufacturer
    Append32(b, 0); // product
    Append32(b, static_cast<std::uint32_t>((1000000000ull + s.Rate / 2) / static_cast<unsigned>(s.Rate)));
    Append32(b, t.UnityNote);
    Append32(b, t.PitchFraction);
    Append32(b, 0); // SMPTE format
    Append32(b, 0); // SMPTE offset
    Append32(b, loops);
    Append32(b, 0); // sampler data
    if (s.Loop) {
        Append32(b, 0); // cue point
        Append32(b, 0); // forward
        Append32(b, Fits32(static_cast<std::uint64_t>(s.Loop->Start)));
        Append32(b, Fits32(static_cast<std::uint64_t>(s.Loop->End - 1)));
        Append32(b, 0); // fraction
        Append32(b, 0); // play for ever
    }
    return b;
}

} // namespace

void WritePreparedSample(const std::string& path, SampleContainer container, const PreparedSample& s,
                         const TInstrumentRec& Instrument)
{
    const Bytes data = DataOf(s, container);
    Fits32(data.size() + 400); // and so do the sizes derived from it
    Bytes tail;
    OutFile f(path);
    switch (container) {
    case SampleContainer::Raw:
        break;
    case SampleContainer::XI: {
        XISampleFields x;
        const std::uint32_t width = s.Bits / 8;
        if (s.Loop) {
            x.Loop = true;
            x.LoopStart = Fits32(static_cast<std::uint64_t>(s.Loop->Start) * width);
            x.LoopLength = Fits32(static_cast<std::uint64_t>(s.Loop->End - s.Loop->Start) * width);
        }
        x.SixteenBit = s.Bits == 16;
        x.Tuning = s.XI;
        const XIHeader h = XIHeaderFor(Instrument, static_cast<std::uint32_t>(data.size()), x);
        f.Write(h.data(), h.size());
        break;
    }
    case SampleContainer::Wave: {
        // A chunk of odd size is followed by a pad byte.
        if (data.size() % 2)
            tail.push_back(0);
        if (s.Loop || s.Tuned)
            for (std::uint8_t b : SmplChunk(s))
                tail.push_back(b);
        const std::uint32_t riff = Fits32(36ull + data.size() + tail.size());
        const WaveHeader h = WaveHeaderFor(riff, static_cast<std::uint32_t>(data.size()), s.Rate, s.Bits);
        f.Write(h.data(), h.size());
        break;
    }
    }
    f.Write(data.data(), data.size());
    if (!tail.empty())
        f.Write(tail.data(), tail.size());
    f.Commit();
}

std::optional<LoopPoints> WriteSampleFile(const std::string& path, const SampleFormat& format,
                                          const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                                          const WaveTable& WaveTable2, const RenderOptions& Options)
{
    if (format.Plain()) {
        switch (format.Container) {
        case SampleContainer::Wave: WriteWaveFile(path, Instrument, WaveTable1, WaveTable2, Options); break;
        case SampleContainer::Raw: WriteRawFile(path, Instrument, WaveTable1, WaveTable2, Options); break;
        case SampleContainer::XI: WriteXIFile(path, Instrument, WaveTable1, WaveTable2, Options); break;
        }
        return std::nullopt;
    }
    const PreparedSample s = PrepareSample(RenderInMemory(Instrument, WaveTable1, WaveTable2, Options), Instrument, format);
    WritePreparedSample(path, format.Container, s, Instrument);
    return s.Loop;
}

} // namespace tph
