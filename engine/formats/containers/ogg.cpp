/*
 * Encodes a mono sample to an Ogg Vorbis stream with libvorbis. Code scales the values to floats
 * for the analysis, and Drain moves what comes out from blocks to packets to Ogg pages in the
 * caller's buffer. Start takes effect once, before the first audio: it numbers the stream and
 * writes the three header packets. Finish must come last, as it ends the analysis and pushes out
 * the remaining pages. The sample's loop, tuning and patch travel as comments, which also feed the
 * stream number.
 */
#include "formats/containers/ogg.h"

#include "core/errors.h"
#include "formats/base64.h"
#include "formats/containers/sample_comments.h"
#include "formats/patch_chunk.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <string>

namespace tph {

namespace {

// The page points into the stream's own memory, good only until the next call on it, so it is
// copied at once.
void AppendPage(const ogg_page& page, Bytes& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The logical stream's number, from the sample's comments, count, rate,
// depth and first values: the same sample gives the same file, and two
// samples joined into one chain still differ, as the stream numbers of a
// chain must.
class StreamSerial {
public:
    StreamSerial(const std::vector<VorbisComment>& comments, std::uint64_t values, int rate, int bits)
    {
        for (const auto& [name, value] : comments)
            for (const char c : name + "=" + value + "\n")
                Add(static_cast<unsigned char>(c), 1);
        Add(values, 8);
        Add(static_cast<std::uint64_t>(rate), 4);
        Add(static_cast<std::uint64_t>(bits), 1);
    }
    // Adds at most 4096 values to the hash and so changes it; a second call with values would go
    // on from there. An 8-bit value adds one byte, a 16-bit one two, low byte first: -2 adds FE,
    // or FE and FF.
    template <typename T>
    int Of(std::span<const T> values)
    {
        for (std::size_t i = 0; i < std::min<std::size_t>(values.size(), 4096); ++i)
            Add(static_cast<std::uint16_t>(values[i]), sizeof(T));
        return static_cast<int>(hash_);
    }

private:
    void Add(std::uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            hash_ = (hash_ ^ static_cast<std::uint8_t>(v >> (8 * i))) * 16777619u; // FNV-1a
    }
    std::uint32_t hash_ = 2166136261u;
};

// The header pages wait for the first values, which name the stream.
class OggCoder final : public SampleCoder {
public:
    OggCoder(const PreparedSample& s, std::uint64_t values, const std::vector<VorbisComment>& comments)
        : serial_(comments, values, s.Rate, s.Bits)
    {
        vorbis_info_init(&info_);
        if (const int err = vorbis_encode_init_vbr(&info_, 1, s.Rate, OggQuality)) {
            // The destructor does not run when a constructor throws, so info_ is cleared by hand.
            vorbis_info_clear(&info_);
            throw RuntimeError("Ogg Vorbis encoder: no mode for " + std::to_string(s.Rate) + " Hz (" +
                               std::to_string(err) + ")");
        }
        vorbis_comment_init(&comment_);
        for (const auto& [name, value] : comments)
            vorbis_comment_add_tag(&comment_, name.c_str(), value.c_str());
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
    }
    ~OggCoder() override
    {
        // stream_ is uninitialised until Start. The rest is cleared in reverse order of its setup,
        // since block_ refers to dsp_ and dsp_ to info_.
        if (started_)
            ogg_stream_clear(&stream_);
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    OggCoder(const OggCoder&) = delete;
    OggCoder& operator=(const OggCoder&) = delete;

    void Code(std::span<const std::int16_t> values, Bytes& out) override { Encode(values, 32768.0f, out); }
    void Code(std::span<const std::int8_t> values, Bytes& out) override { Encode(values, 128.0f, out); }

    void Finish(Bytes& out) override
    {
        // Does nothing if values came before; an empty sample still gets its header pages this
        // way.
        Start(std::span<const std::int16_t>{}, out);
        // A count of zero tells libvorbis that the input has ended, so that it gives out its last
        // blocks and marks the end of the stream.
        vorbis_analysis_wrote(&dsp_, 0);
        Drain(out);
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page))
            AppendPage(page, out);
    }

private:
    template <typename T>
    void Encode(std::span<const T> values, float scale, Bytes& out)
    {
        Start(values, out);
        constexpr std::size_t Chunk = 4096;
        for (std::size_t at = 0; at < values.size(); at += Chunk) {
            const std::size_t n = std::min(Chunk, values.size() - at);
            float* buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(n))[0];
            // Full scale becomes -1 to just under 1: 16384 / 32768 and 64 / 128 both give 0.5.
            for (std::size_t i = 0; i < n; ++i)
                buffer[i] = static_cast<float>(values[at + i]) / scale;
            vorbis_analysis_wrote(&dsp_, static_cast<int>(n));
            Drain(out);
        }
    }

    template <typename T>
    void Start(std::span<const T> first, Bytes& out)
    {
        if (started_)
            return;
        ogg_stream_init(&stream_, serial_.Of(first));
        started_ = true;
        ogg_packet id, comment, codebooks;
        vorbis_analysis_headerout(&dsp_, &comment_, &id, &comment, &codebooks);
        // Vorbis decoders need these three packets first and in this order.
        ogg_stream_packetin(&stream_, &id);
        ogg_stream_packetin(&stream_, &comment);
        ogg_stream_packetin(&stream_, &codebooks);
        // The audio starts on a page of its own.
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page))
            AppendPage(page, out);
    }

    void Drain(Bytes& out)
    {
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            while (vorbis_bitrate_flushpacket(&dsp_, &packet)) {
                ogg_stream_packetin(&stream_, &packet);
                // Gives out a page once enough has gathered or the stream ends; the rest waits for
                // more packets or for the flush in Finish.
                while (ogg_stream_pageout(&stream_, &page))
                    AppendPage(page, out);
            }
        }
    }

    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    StreamSerial serial_;
    ogg_stream_state stream_;
    bool started_ = false;
};

class OggContainer final : public ContainerWriter {
public:
    Bytes Head(const PreparedSample&, const DataSize&, const TInstrumentRec&) const override { return {}; }
    Bytes Tail(const PreparedSample&, std::uint64_t) const override { return {}; }
    std::unique_ptr<SampleCoder> Coder(const PreparedSample& s, std::uint64_t values,
                                       const TInstrumentRec&) const override
    {
        std::vector<VorbisComment> comments = SampleComments(s);
        // Comments are text, so the patch's bytes are stored as Base64.
        if (!s.Patch.empty())
            comments.emplace_back(PatchCommentName, Base64Encode(s.Patch));
        return std::make_unique<OggCoder>(s, values, comments);
    }
};

} // namespace

const ContainerWriter& OggWriter()
{
    static const OggContainer writer;
    return writer;
}

} // namespace tph
