#include "formats/containers/wave.h"

#include "formats/containers/little_endian.h"
#include "formats/patch_chunk.h"
#include "formats/tuning.h"


namespace tph {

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
    Put16(h, 20, 1); // PCM
    Put16(h, 22, 1); // mono
    Put32(h, 24, static_cast<std::uint32_t>(rate));
    Put32(h, 28, static_cast<std::uint32_t>(rate) * frameBytes);
    Put16(h, 32, frameBytes);
    Put16(h, 34, static_cast<std::uint32_t>(bits));
    PutText(h, 36, "data");
    Put32(h, 40, d);
    return h;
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

// 16-bit signed little-endian, 8-bit unsigned.
class WaveCoder final : public SampleCoder {
public:
    void Code(std::span<const std::int16_t> values, Bytes& out) override
{ AppendValues(values, out); }
    void Code(std::span<const std::int8_t> values, Bytes& out) override
    {
        for (std::int8_t v : values)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(v) ^ 0x80));
    }
};

class WaveContainer final : public ContainerWriter {
public:
    Bytes Head(const PreparedSample& s, const DataSize& dataBytes, const TInstrumentRec&) const override
    {
        const std::uint64_t d = dataBytes();
        const std::uint32_t riff = Fits32(36 + d + Tail(s, d).size());
        const WaveHeader h = WaveHeaderFor(riff, static_cast<std::uint32_t>(d), s.Rate, s.Bits);
        return Bytes(h.begin(), h.end());
    }
    Bytes Tail(const PreparedSample& s, std::uint64_t dataBytes) const override
    {
        Bytes tail;
        // A chunk of odd size is followed by a pad byte.
        if (dataBytes % 2)
            tail.push_back(0);
        if (s.Loop || s.Tuned) {
            const Bytes smpl = SmplChunk(s);
            tail.insert(tail.end(), smpl.begin(), smpl.end());
        }
        if (!s.Patch.empty()) {
            const PatchBytes patch = PatchRiffChunk(s.Patch);
            tail.insert(tail.end(), patch.begin(), patch.end());
        }
        return tail;
    }
    std::unique_ptr<SampleCoder> Coder(const PreparedSample&, std::uint64_t, const TInstrumentRec&) const override
    {
        return std::make_unique<WaveCoder>();
    }
};

} // namespace

WaveHeader BuildWaveHeader(const TInstrumentRec& Instrument)
{
    const Bytes b = WaveWriter().Head(PreparedSample{}, [&] { return RenderedDataBytes(Instrument); }, Instrument);
    WaveHeader h;
    std::copy(b.begin(), b.end(), h.begin());
    return h;
}

const ContainerWriter& WaveWriter()
{
    static const WaveContainer writer;
    return writer;
}

} // namespace tph
