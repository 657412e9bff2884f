// FLAC and Ogg Vorbis samples read back by libFLAC's decoder and
// libvorbisfile: the values, the rate and depth, the loop and tuning
// comments, and the WAVE chunks that `flac -d --keep-foreign-metadata`
// restores.
#include "core/instrument.h"
#include "export_fixtures.h"
#include "formats/export_format.h"
#include "formats/patch_chunk.h"
#include "formats/prepared_sample.h"
#include "formats/sample_writers.h"
#include "test_files.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace tph;
using namespace tph::fixtures;
using tph::test::Bytes;

namespace {

using Comments = std::map<std::string, std::string>;

// What libFLAC's decoder finds in a file.
struct FlacRead {
    unsigned Rate = 0, Bits = 0, Channels = 0;
    std::uint64_t Total = 0;
    std::vector<std::int32_t> Values;
    Comments Tags;
    std::vector<Bytes> Riff; // the `riff` APPLICATION blocks' data, in order
    Bytes Patch;             // the patch's APPLICATION block's data
    bool Failed = false;
};

FlacRead ReadFlac(const std::string& path)
{
    FlacRead r;
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_metadata_respond_all(d);
    FLAC__stream_decoder_set_md5_checking(d, true);
    auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[],
                    void* client) {
        auto* r = static_cast<FlacRead*>(client);
        r->Values.insert(r->Values.end(), buffer[0], buffer[0] + frame->header.blocksize);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto metadata = [](const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client) {
        auto* r = static_cast<FlacRead*>(client);
        if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
            r->Rate = m->data.stream_info.sample_rate;
            r->Bits = m->data.stream_info.bits_per_sample;
            r->Channels = m->data.stream_info.channels;
            r->Total = m->data.stream_info.total_samples;
        } else if (m->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            for (unsigned i = 0; i < m->data.vorbis_comment.num_comments; ++i) {
                const auto& e = m->data.vorbis_comment.comments[i];
                const std::string t(reinterpret_cast<const char*>(e.entry), e.length);
                r->Tags[t.substr(0, t.find('='))] = t.substr(t.find('=') + 1);
            }
        } else if (m->type == FLAC__METADATA_TYPE_APPLICATION &&
                   std::memcmp(m->data.application.id, "riff", 4) == 0) {
            const FLAC__byte* data = m->data.application.data;
            r->Riff.emplace_back(data, data + m->length - 4);
        } else if (m->type == FLAC__METADATA_TYPE_APPLICATION &&
                   std::memcmp(m->data.application.id, PatchApplicationId, 4) == 0) {
            const FLAC__byte* data = m->data.application.data;
            r->Patch.assign(data, data + m->length - 4);
        }
    };
    auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
        static_cast<FlacRead*>(client)->Failed = true;
    };
    if (FLAC__stream_decoder_init_file(d, path.c_str(), write, metadata, error, &r) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_stream(d) || !FLAC__stream_decoder_finish(d))
        r.Failed = true; // finish is false when the MD5 of the values differs
    FLAC__stream_decoder_delete(d);
    return r;
}

// What libvorbisfile finds in a file; values at full scale 1.
struct OggRead {
    long Rate = 0;
    int Channels = 0;
    std::int64_t Total = 0;
    std::vector<float> Values;
    Comments Tags;
    bool Failed = false;
};

OggRead ReadOgg(const std::string& path)
{
    OggRead r;
    OggVorbis_File f;
    if (ov_fopen(path.c_str(), &f) != 0) {
        r.Failed = true;
        return r;
    }
    const vorbis_info* info = ov_info(&f, -1);
    r.Rate = info->rate;
    r.Channels = info->channels;
    r.Total = ov_pcm_total(&f, -1);
    const vorbis_comment* c = ov_comment(&f, -1);
    for (int i = 0; i < c->comments; ++i) {
        const std::string t(c->user_comments[i], static_cast<std::size_t>(c->comment_lengths[i]));
        r.Tags[t.substr(0, t.find('='))] = t.substr(t.find('=') + 1);
    }
    int section = 0;
    float** pcm = nullptr;
    long n;
    while ((n = ov_read_float(&f, &pcm, 4096, &section)) > 0)
        r.Values.insert(r.Values.end(), pcm[0], pcm[0] + n);
    if (n < 0)
        r.Failed = true;
    ov_clear(&f);
    return r;
}

// The signal against what the coding added, in dB.
double SignalToNoise(const std::vector<double>& want, const std::vector<float>& got)
{
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        signal += want[i] * want[i];
        noise += (got[i] - want[i]) * (got[i] - want[i]);
    }
    return 10 * std::log10(signal / noise);
}

struct Case {
    int Rate;
    int Bits;
    bool Loop;
    bool Tune;
};

// 44100 Hz 16-bit without loop or tuning is the rendering streamed as it is
// made; 65537 Hz is a rate outside FLAC's streamable subset.
constexpr Case Cases[] = {
    {44100, 16, false, false}, {44100, 16, true, true}, {44100, 8, false, false}, {44100, 8, true, false},
    {8000, 16, true, false},   {8000, 8, false, true},  {22050, 16, false, true}, {22050, 8, true, true},
    {65537, 16, true, true},   {96000, 16, false, false}, {96000, 8, true, false},
};

ExportFormat FormatFor(SampleContainer c, const Case& k)
{
    ExportFormat f;
    f.Container = c;
    f.Rate = k.Rate;
    f.Bits = k.Bits;
    if (k.Loop)
        f.Loop = {LoopMode::Points, {1000, 9000}};
    if (k.Tune)
        f.Tune = {TuneMode::Note, 57};
    return f;
}

std::string Named(const Case& k)
{
    return std::to_string(k.Rate) + " Hz " + std::to_string(k.Bits) + " bits" + (k.Loop ? " loop" : "") +
           (k.Tune ? " tuned" : "");
}

} // namespace

TEST(FlacSample, DecodesToTheWaveValuesWithItsChunksAndComments)
{
    tph::test::TempDir dir("tph-flac");
    const TInstrumentRec r = Tone(330);
    const Rendering rendering = RenderTone(r);
    const std::string flac = (dir / "x.flac").string(), wav = (dir / "x.wav").string();
    for (const Case& k : Cases) {
        SCOPED_TRACE(Named(k));
        const ExportFormat f = FormatFor(SampleContainer::Flac, k);
        const PreparedSample s = PrepareSample(rendering, r, f);
        WriteSampleFile(flac, f, r, T().square, T().sine);
        const FlacRead got = ReadFlac(flac);
        ASSERT_FALSE(got.Failed);
        EXPECT_EQ(got.Rate, static_cast<unsigned>(k.Rate));
        EXPECT_EQ(got.Bits, static_cast<unsigned>(k.Bits));
        EXPECT_EQ(got.Channels, 1u);
        ASSERT_EQ(got.Total, static_cast<std::uint64_t>(s.Count()));
        if (k.Bits == 8)
            ASSERT_TRUE(std::equal(got.Values.begin(), got.Values.end(), s.Values8.begin(), s.Values8.end()));
        else
            ASSERT_TRUE(std::equal(got.Values.begin(), got.Values.end(), s.Values16.begin(), s.Values16.end()));

        if (k.Loop) {
            EXPECT_EQ(got.Tags.at("LOOPSTART"), std::to_string(s.Loop->Start));
            EXPECT_EQ(got.Tags.at("LOOPLENGTH"), std::to_string(s.Loop->End - s.Loop->Start));
        }
        if (k.Tune) {
            EXPECT_EQ(got.Tags.at("UNITYNOTE"), "57");
        }
        EXPECT_EQ(got.Tags.size(), (k.Loop ? 2u : 0u) + (k.Tune ? 2u : 0u));
        // The patch, in a block of its own, which FLAC files carry unless
        // asked not to.
        const PatchReading patch = ReadPatchPayload(got.Patch);
        ASSERT_TRUE(patch.Patch) << patch.Damage;
        EXPECT_EQ(std::memcmp(&patch.Patch->Instrument, &r, sizeof r), 0);

        // The WAVE file, rebuilt as the flac tool rebuilds it: the blocks
        // up to the data chunk's header, the values, a pad byte after an
        // odd count, the blocks after.
        if (!k.Loop && !k.Tune) {
            EXPECT_TRUE(got.Riff.empty());
            continue;
        }
        ASSERT_EQ(got.Riff.size(), 4u);
        WriteSampleFile(wav, HeldBy(SampleContainer::Wave, f), r, T().square, T().sine);
        const Bytes want = tph::test::ReadBytes(wav);
        Bytes rebuilt;
        for (std::size_t i = 0; i < 3; ++i)
            rebuilt.insert(rebuilt.end(), got.Riff[i].begin(), got.Riff[i].end());
        const std::size_t dataBytes = static_cast<std::size_t>(s.Count()) * static_cast<std::size_t>(k.Bits / 8);
        rebuilt.insert(rebuilt.end(), want.begin() + 44, want.begin() + static_cast<long>(44 + dataBytes + dataBytes % 2));
        rebuilt.insert(rebuilt.end(), got.Riff[3].begin(), got.Riff[3].end());
        EXPECT_EQ(rebuilt, want);
    }
}

TEST(OggSample, DecodesCloseToTheValuesWithTheComments)
{
    tph::test::TempDir dir("tph-ogg");
    const TInstrumentRec r = Tone(330);
    const Rendering rendering = RenderTone(r);
    const std::string ogg = (dir / "x.ogg").string(), again = (dir / "again.ogg").string();
    Bytes chain;
    std::int64_t chained = 0;
    for (const Case& k : Cases) {
        SCOPED_TRACE(Named(k));
        const ExportFormat f = FormatFor(SampleContainer::Ogg, k);
        const PreparedSample s = PrepareSample(rendering, r, f);
        WriteSampleFile(ogg, f, r, T().square, T().sine);
        const OggRead got = ReadOgg(ogg);
        ASSERT_FALSE(got.Failed);
        EXPECT_EQ(got.Rate, k.Rate);
        EXPECT_EQ(got.Channels, 1);
        ASSERT_EQ(got.Total, s.Count());
        ASSERT_EQ(got.Values.size(), static_cast<std::size_t>(s.Count()));
        std::vector<double> want;
        if (k.Bits == 8)
            for (std::int8_t v : s.Values8)
                want.push_back(v / 128.0);
        else
            for (std::int16_t v : s.Values16)
                want.push_back(v / 32768.0);
        // In place: a value late or early would be heard as noise.
        EXPECT_GT(SignalToNoise(want, got.Values), 28.0);

        if (k.Loop) {
            EXPECT_EQ(got.Tags.at("LOOPSTART"), std::to_string(s.Loop->Start));
            EXPECT_EQ(got.Tags.at("LOOPLENGTH"), std::to_string(s.Loop->End - s.Loop->Start));
        }
        if (k.Tune) {
            EXPECT_EQ(got.Tags.at("UNITYNOTE"), "57");
        }
        // And the patch, which Ogg files carry unless asked not to.
        EXPECT_EQ(got.Tags.count("TESSAPHON_PATCH"), 1u);
        EXPECT_EQ(got.Tags.size(), (k.Loop ? 2u : 0u) + (k.Tune ? 2u : 0u) + 1u);

        // The same sample gives the same file.
        WriteSampleFile(again, f, r, T().square, T().sine);
        const Bytes written = tph::test::ReadBytes(ogg);
        EXPECT_EQ(tph::test::ReadBytes(again), written);
        chain.insert(chain.end(), written.begin(), written.end());
        chained += s.Count();
    }
    // The files joined are one chain of streams, each with its own number.
    const std::string joined = (dir / "chain.ogg").string();
    tph::test::WriteBytes(joined, chain);
    const OggRead all = ReadOgg(joined);
    EXPECT_FALSE(all.Failed);
    EXPECT_EQ(all.Total, chained);
    EXPECT_EQ(all.Values.size(), static_cast<std::size_t>(chained));
}

// A sample of no values (a length below zero, or one that another rate makes
// none) is still a stream its decoder opens.
TEST(FlacOggSample, AnEmptySampleIsAnEmptyStream)
{
    tph::test::TempDir dir("tph-empty");
    const TInstrumentRec r = Tone(330);
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        PreparedSample s;
        s.Rate = 22050;
        s.Bits = bits;
        const std::string flac = (dir / "e.flac").string(), ogg = (dir / "e.ogg").string();
        WritePreparedSample(flac, SampleContainer::Flac, s, r);
        WritePreparedSample(ogg, SampleContainer::Ogg, s, r);
        const FlacRead f = ReadFlac(flac);
        EXPECT_FALSE(f.Failed);
        EXPECT_EQ(f.Rate, 22050u);
        EXPECT_EQ(f.Total, 0u);
        EXPECT_TRUE(f.Values.empty());
        const OggRead o = ReadOgg(ogg);
        EXPECT_FALSE(o.Failed);
        EXPECT_EQ(o.Rate, 22050);
        EXPECT_EQ(o.Total, 0);
        EXPECT_TRUE(o.Values.empty());
    }
}
