/*
 * Renders instruments into sample files by one of three routes, which WriteSampleFile chooses
 * between. Zones go through WriteZones, a format with every option off is streamed by
 * WriteRendering block by block, and the rest is rendered to memory, prepared and handed to
 * WritePreparedSample. Single samples are assembled alike from the container's writer: a head, the
 * coded data, then a tail that may be empty. A file opened here is committed only after its last
 * write, so an exception on the way skips the commit.
 */
#include "formats/sample_writers.h"

#include "files/out_file.h"
#include "formats/containers/container_writer.h"
#include "formats/containers/little_endian.h"
#include "formats/patch_chunk.h"
#include "formats/prepared_sample.h"
#include "zones/render_zones.h"
#include "formats/sample_facts.h"

#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace tph {

namespace {

const ContainerWriter& SingleSampleWriter(SampleContainer container)
{
    const ContainerFacts& c = FactsOf(container);
    // Refused here, before the callers ask the writer for a head or a coder.
    if (c.ZonesOnly)
        throw RuntimeError(std::string("a ") + c.Extension + " file is written from zones");
    return c.Writer;
}

std::string Lines(const std::vector<ZoneProblem>& problems)
{
    // The line break goes before each message but the first, so the text does not end in one.
    std::string text;
    for (const ZoneProblem& p : problems)
        text += (text.empty() ? "" : "\n") + p.Message;
    return text;
}

WrittenSample WriteZones(const std::string& path, const ExportFormat& format, const TInstrumentRec& Instrument,
                         const WaveTable& WaveTable1, const WaveTable& WaveTable2, const RenderOptions& Options,
                         SampleFacts* Facts)
{
    // Checked before RenderZones, so an impossible format costs no rendering.
    if (std::string why = ExportFormatProblem(format, RenderedValueCount(Instrument)); !why.empty())
        throw RuntimeError(why);
    ZoneRendering z = RenderZones(Instrument, WaveTable1, WaveTable2, format, Options);
    // Problems are fatal only when no zone was made; otherwise they go back to the caller in
    // ZoneProblems beside the zones written.
    if (z.Set.Zones.empty())
        throw RuntimeError(Lines(z.Problems));
    // Sample files of their own (an SFZ's) carry the patch as single ones do.
    if (CarriesPatch(format)) {
        // The payload depends on the instrument and the format, not on the zone, so it is built
        // once and copied into each.
        const PatchBytes patch = PatchPayload(Instrument, format);
        for (Zone& zone : z.Set.Zones)
            zone.Sample.Patch = patch;
    }
    FactsOf(format.Container).Zones->Write(path, z.Set, Instrument);
    if (Facts)
        *Facts = FactsOfZones(z.Set, z.OwnPitch, Instrument);
    WrittenSample w;
    w.ZoneProblems = z.Problems;
    w.Zones = z.Set.Zones.size();
    // One zone that dies away is enough to set the flag for the whole set.
    for (const Zone& zone : z.Set.Zones)
        w.OneShot = w.OneShot || zone.Sample.OneShot;
    return w;
}

// Codes the renderer's blocks on their way into the file; keeps them too
// when asked.
class CodingSink final : public SampleSink {
public:
    // The file, the coder and the kept vector are held by reference or pointer and must outlive
    // the sink.
    CodingSink(OutFile& file, SampleCoder& coder, std::vector<std::int16_t>* kept)
        : file_(file), coder_(coder), kept_(kept)
    {
    }
    void Write(const void* data, std::size_t size) override
    {
        // The size arrives in bytes: a block of 4096 bytes holds 2048 values.
        const std::span values(static_cast<const std::int16_t*>(data), size / 2);
        // Cleared for each block, so that earlier bytes are not written twice; the vector is a
        // member so that its storage can be reused.
        bytes_.clear();
        coder_.Code(values, bytes_);
        file_.Write(bytes_.data(), bytes_.size());
        // What is kept are the values before coding, as FactsOfRendering needs them.
        if (kept_)
            kept_->insert(kept_->end(), values.begin(), values.end());
    }
    // To be called once after the last block: it writes whatever the coder still has to give, and
    // the destructor does not do it.
    void Finish()
    {
        bytes_.clear();
        coder_.Finish(bytes_);
        if (!bytes_.empty())
            file_.Write(bytes_.data(), bytes_.size());
    }

private:
    OutFile& file_;
    SampleCoder& coder_;
    std::vector<std::int16_t>* kept_;
    Bytes bytes_;
};

// The rendering itself, streamed: 16-bit at its own rate, no loop, the
// fixed tuning; the patch if one is given. `kept`, when given, receives the
// rendering as well.
void WriteRendering(const std::string& path, SampleContainer container, const TInstrumentRec& r,
                    const WaveTable& t1, const WaveTable& t2, const RenderOptions& options,
                    std::vector<std::uint8_t> patch = {}, Rendering* kept = nullptr)
{
    const ContainerWriter& writer = SingleSampleWriter(container);
    // Apart from the patch the frame keeps its defaults: 16 bits, RenderRate, no loop, not tuned.
    // It carries no values, since they are still to be rendered.
    PreparedSample frame;
    frame.Patch = std::move(patch);
    // The head goes out before any value exists, so its size comes from the instrument by
    // calculation; the renderer must deliver exactly that many bytes. It is built before the file
    // is opened, so an error in it touches no file.
    const Bytes head = writer.Head(frame, [&] { return RenderedDataBytes(r); }, r);
    OutFile f(path);
    f.Write(head.data(), head.size());
    const std::unique_ptr<SampleCoder> coder = writer.Coder(frame, RenderedDataBytes(r) / 2, r);
    CodingSink sink(f, *coder, kept ? &kept->Values : nullptr);
    // With kept given, the sink fills its Values and the renderer its Settled, which together make
    // up a full Rendering.
    RenderSample(r, t1, t2, false, sink, options, kept ? &kept->Settled : nullptr);
    // The coder's last bytes belong to the data and must precede the tail.
    sink.Finish();
    const Bytes tail = writer.Tail(frame, RenderedDataBytes(r));
    if (!tail.empty())
        f.Write(tail.data(), tail.size());
    f.Commit();
}

} // namespace

void WriteWaveFile(const std::string& path, const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                   const WaveTable& WaveTable2, const RenderOptions& Options)
{
    WriteRendering(path, SampleContainer::Wave, Instrument, WaveTable1, WaveTable2, Options);
}

void WriteRawFile(const std::string& path, const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2, const RenderOptions& Options)
{
    WriteRendering(path, SampleContainer::Raw, Instrument, WaveTable1, WaveTable2, Options);
}

void WriteXIFile(const std::string& path, const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                 const WaveTable& WaveTable2, const RenderOptions& Options)
{
    WriteRendering(path, SampleContainer::XI, Instrument, WaveTable1, WaveTable2, Options);
}

void WriteWaveFile(const std::string& path, const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                   const WaveTable& WaveTable2)
{
    // The forms without options render with the default RenderOptions.
    WriteWaveFile(path, Instrument, WaveTable1, WaveTable2, RenderOptions{});
}

void WriteRawFile(const std::string& path, const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2)
{
    WriteRawFile(path, Instrument, WaveTable1, WaveTable2, RenderOptions{});
}

void WriteXIFile(const std::string& path, const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                 const WaveTable& WaveTable2)
{
    WriteXIFile(path, Instrument, WaveTable1, WaveTable2, RenderOptions{});
}

void WritePreparedSample(OutFile& f, SampleContainer container, const PreparedSample& s,
                         const TInstrumentRec& Instrument)
{
    const ContainerWriter& writer = SingleSampleWriter(container);
    Bytes data;
    // The whole sample is coded in memory first, so head and tail are given the true size of the
    // data, whatever the coder makes of it.
    const std::unique_ptr<SampleCoder> coder = writer.Coder(s, static_cast<std::uint64_t>(s.Count()), Instrument);
    if (s.Bits == 8)
        coder->Code(s.Values8, data);
    else
        coder->Code(s.Values16, data);
    coder->Finish(data);
    Fits32(data.size() + 400); // and so do the sizes derived from it
    const Bytes head = writer.Head(s, [&] { return data.size(); }, Instrument);
    const Bytes tail = writer.Tail(s, data.size());
    // Writing starts only when data, head and tail are all complete, so an error in making them
    // puts nothing into f. This matters to a caller with several files open.
    f.Write(head.data(), head.size());
    f.Write(data.data(), data.size());
    if (!tail.empty())
        f.Write(tail.data(), tail.size());
}

void WritePreparedSample(const std::string& path, SampleContainer container, const PreparedSample& s,
                         const TInstrumentRec& Instrument)
{
    OutFile f(path);
    WritePreparedSample(f, container, s, Instrument);
    f.Commit();
}

WrittenSample WriteSampleFile(const std::string& path, const ExportFormat& format, const TInstrumentRec& Instrument,
                              const WaveTable& WaveTable1, const WaveTable& WaveTable2, const RenderOptions& Options,
                              SampleFacts* Facts)
{
    // A container of zones only takes this route even with zones off, as SingleSampleWriter would
    // refuse it.
    if (format.Zones.On() || FactsOf(format.Container).ZonesOnly)
        return WriteZones(path, format, Instrument, WaveTable1, WaveTable2, Options, Facts);
    PatchBytes patch = CarriesPatch(format) ? PatchPayload(Instrument, format) : PatchBytes{};
    if (format.Plain()) {
        // The rendering is kept only when facts are wanted; without them the values need not stay
        // in memory.
        Rendering kept;
        WriteRendering(path, format.Container, Instrument, WaveTable1, WaveTable2, Options, std::move(patch),
                       Facts ? &kept : nullptr);
        if (Facts)
            *Facts = FactsOfRendering(kept, Instrument);
        // The empty result is right here: a plain format has no loop and is not marked as a
        // one-shot.
        return {};
    }
    const Rendering rendering = RenderInMemory(Instrument, WaveTable1, WaveTable2, Options);
    PreparedSample s = PrepareSample(rendering, Instrument, format);
    // The patch is added after PrepareSample, which leaves it empty, and before the writer sees
    // the sample.
    s.Patch = std::move(patch);
    WritePreparedSample(path, format.Container, s, Instrument);
    // Told only after the write has succeeded. The rendering is still needed here, since an
    // untuned sample has its pitch sought in it.
    if (Facts)
        *Facts = FactsOfPrepared(s, rendering, Instrument);
    WrittenSample w;
    w.Loop = s.Loop;
    w.OneShot = s.OneShot;
    return w;
}

} // namespace tph
