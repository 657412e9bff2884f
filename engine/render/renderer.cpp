/*
 * Turns an instrument record and two wave tables into the parameters and starting state of a
 * rendering, and leaves the sample work to RenderBlocks. The overloads all end in the one that
 * takes a sink and options: an OutFile is wrapped in a sink first, and a call without options
 * renders with one job.
 */
#include "render/renderer.h"

#include "files/out_file.h"
#include "render/pipeline.h"
#include "render/stages.h"

#include <algorithm>

namespace tph {

namespace {

class OutFileSink final : public SampleSink {
public:
    explicit OutFileSink(OutFile& f) : f_(f) {}
    void Write(const void* data, std::size_t size) override { f_.Write(data, size); }

private:
    OutFile& f_;
};

// N, the number of the last value; the rendering gives values 0 to N.
std::int32_t LastValue(const TInstrumentRec& Instrument)
{
    // A length of 0.5 gives N = 22050, and so 22051 values.
    return Round(ToExtended(Instrument.SampleLength) * RenderRate);
}

} // namespace

std::int32_t RenderedSampleCount(const TInstrumentRec& Instrument)
{
    const std::int32_t n = LastValue(Instrument);
    if (n < 0)
        return 0;
    // Added unsigned, since N = 2147483647 plus one would overflow a signed integer.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                  bool DeltaCoded, SampleSink& SampleFile, const RenderOptions& Options, SettledLoop* Settled)
{
    // Cleared first because RenderBlocks writes it only when a loop is found; a caller's old
    // result would otherwise survive an early return or a rendering that never settles.
    if (Settled)
        *Settled = {};
    const TInstrumentRec& r = Instrument;
    const std::int32_t n = LastValue(r);
    render::Params p;
    p.Osc2Freq = ToExtended(r.Osc2Freq);
    // Worked out before the check of n, so a failure in these divisions surfaces even when there
    // is nothing to render.
    p.SyncPeriod = Round(Divide(RenderRate, p.Osc2Freq));
    // The step comes from the unrounded period: at 1000 Hz SyncPeriod is 44, but the step is 1 /
    // 44.1.
    p.SyncStep = RoundReal48(Divide(1.0L, Divide(RenderRate, p.Osc2Freq)));
    if (n < 0)
        return;

    p.Table1 = WaveTable1.data();
    p.Table2 = WaveTable2.data();
    p.Osc1Ampl = ToExtended(r.Osc1Ampl);
    p.Osc2Ampl = ToExtended(r.Osc2Ampl);
    p.OverDrive = ToExtended(r.OverDrive);
    p.IntMul = ToExtended(r.IntMul);
    p.DivFact = ToExtended(r.DivFact);
    p.Attenuate = ToExtended(r.Attenuate);
    p.SmoothPower = ToExtended(r.SmoothPower);
    p.SlideRatio = ToExtended(r.SlideRatio);
    p.HalfSlide = RoundReal48(p.SlideRatio * 0.5L); // halving cannot fault
    p.Env1 = SetUpEnvelope(r.Osc1Attack, r.Osc1Decay);
    p.Env2 = SetUpEnvelope(r.Osc2Attack, r.Osc2Decay);
    p.Pinch = SetUpPinch(ToExtended(r.PinchPower), ToExtended(r.PinchThreshold));
    p.Osc1EnvOn = r.Osc1EnvOn != 0;
    p.Osc2EnvOn = r.Osc2EnvOn != 0;
    p.AutoSync = r.AutoSync != 0;
    p.SmoothOn = r.SmoothOn != 0;
    p.PinchOn = r.PinchOn != 0;
    p.SlideOn = r.SlideOn != 0;
    p.SlideUpDown = r.SlideUpDown != 0;
    p.DeltaCoded = DeltaCoded;

    // N + 1 values; N may be 2^31 - 1, so count in 64 bits.
    const render::State start{ToExtended(r.Osc1Freq), 1.0L, 0.0L, 0, 0, 0};
    // A job count of zero or less renders on the calling thread, like 1.
    render::RenderBlocks(p, start, std::int64_t{n} + 1, std::max(1, Options.Jobs), SampleFile, Settled);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                  bool DeltaCoded, SampleSink& SampleFile, SettledLoop* Settled)
{
    RenderSample(Instrument, WaveTable1, WaveTable2, DeltaCoded, SampleFile, RenderOptions{}, Settled);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                  bool DeltaCoded, OutFile& SampleFile, const RenderOptions& Options)
{
    // The sink only borrows the file; a local one is enough because the rendering has finished
    // writing when the call returns.
    OutFileSink sink(SampleFile);
    RenderSample(Instrument, WaveTable1, WaveTable2, DeltaCoded, sink, Options);
}

void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                  bool DeltaCoded, OutFile& SampleFile)
{
    RenderSample(Instrument, WaveTable1, WaveTable2, DeltaCoded, SampleFile, RenderOptions{});
}

} // namespace tph
