/*
 * Encodes one mono sample to a FLAC file held in memory, through libFLAC's stream encoder.
 * FlacContainer builds the metadata blocks first and hands them to a FlacCoder, whose constructor
 * makes every setting before it starts the encoder. Code feeds values in, and libFLAC answers
 * through the static callbacks Written, Seek and Tell, which treat stream_ as a file with its
 * position in at_. Nothing reaches the caller's buffer until Finish, because the end of encoding
 * goes back and rewrites the beginning.
 */
#include "formats/containers/flac.h"

#include "core/errors.h"
#include "formats/containers/sample_comments.h"
#include "formats/containers/wave.h"
#include "formats/patch_chunk.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace tph {

namespace {

struct BlockDelete {
    void operator()(FLAC__StreamMetadata* b) const { FLAC__metadata_object_delete(b); }
};
using Block = std::unique_ptr<FLAC__StreamMetadata, BlockDelete>;

// Deleting also finishes a stream that is still open, which calls the FlacCoder callbacks once
// more.
struct EncoderDelete {
    void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};

[[noreturn]] void NoMemory() { throw RuntimeError("Out of memory"); }

Block NewBlock(FLAC__MetadataType type)
{
    Block b(FLAC__metadata_object_new(type));
    if (!b)
        NoMemory();
    return b;
}

Block CommentBlock(const std::vector<VorbisComment>& comments)
{
    Block b = NewBlock(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    for (const auto& [name, value] : comments) {
        FLAC__StreamMetadata_VorbisComment_Entry e;
        // The first call allocates the entry's text, and appending without a copy hands that text
        // to the block, which frees it with itself; e must not be freed here.
        if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&e, name.c_str(), value.c_str()) ||
            !FLAC__metadata_object_vorbiscomment_append_comment(b.get(), e, /*copy=*/false))
            NoMemory();
    }
    return b;
}

Block ApplicationBlock(const char* id, const std::uint8_t* data, std::size_t size)
{
    Block b = NewBlock(FLAC__METADATA_TYPE_APPLICATION);
    std::memcpy(b->data.application.id, id, 4);
    // Copied because RiffBlocks passes pointers into its local buffers, which are gone before the
    // encoder reads the blocks. The const_cast only meets libFLAC's signature.
    if (!FLAC__metadata_object_application_set_data(b.get(), const_cast<FLAC__byte*>(data),
                                                     static_cast<unsigned>(size), /*copy=*/true))
        NoMemory();
    return b;
}

// The WAVE file of the same sample, cut as `flac --keep-foreign-metadata`
// cuts it: the RIFF header, the fmt chunk, the data chunk's header (without
// its values and pad byte), then each chunk after the data.
std::vector<Block> RiffBlocks(const PreparedSample& sample, std::uint64_t values, const TInstrumentRec& Instrument)
{
    // The patch has a block of its own.
    const PreparedSample s = FrameWithoutPatch(sample);
    const std::uint64_t dataBytes = values * static_cast<unsigned>(s.Bits / 8);
    const Bytes head = WaveWriter().Head(s, [&] { return dataBytes; }, Instrument);
    const Bytes tail = WaveWriter().Tail(s, dataBytes);
    std::vector<Block> blocks;
    // The cuts rely on a fmt chunk with a 16-byte body: 12 bytes of RIFF header, 8 + 16 = 24 of
    // fmt, then the data header from 36 to 44. A head laid out otherwise would be cut in the wrong
    // places.
    blocks.push_back(ApplicationBlock("riff", head.data(), 12));
    blocks.push_back(ApplicationBlock("riff", head.data() + 12, 24));
    blocks.push_back(ApplicationBlock("riff", head.data() + 36, 8));
    // An odd data size puts a pad byte first in the tail, which is skipped. The loop stops when
    // fewer than the 8 bytes of a chunk header remain.
    for (std::size_t at = dataBytes % 2; at + 8 <= tail.size();) {
        const std::size_t size = tail[at + 4] | tail[at + 5] << 8 | tail[at + 6] << 16 |
                                 static_cast<std::size_t>(tail[at + 7]) << 24;
        // A chunk is its 8-byte header, its body and a pad byte if the body is odd: a size of 5
        // gives 8 + 5 + 1 = 14. The minimum keeps the last block inside the tail.
        const std::size_t whole = std::min(tail.size() - at, 8 + size + size % 2);
        blocks.push_back(ApplicationBlock("riff", tail.data() + at, whole));
        at += whole;
    }
    return blocks;
}

// Every metadata block after STREAMINFO, in the file's order: the comments,
// then the WAVE chunks.
std::vector<Block> FlacBlocks(const PreparedSample& s, std::uint64_t values, const TInstrumentRec& Instrument)
{
    std::vector<Block> blocks;
    const std::vector<VorbisComment> comments = SampleComments(s);
    if (!comments.empty())
        blocks.push_back(CommentBlock(comments));
    if (s.Loop || s.Tuned)
        for (Block& b : RiffBlocks(s, values, Instrument))
            blocks.push_back(std::move(b));
    if (!s.Patch.empty())
        blocks.push_back(ApplicationBlock(PatchApplicationId, s.Patch.data(), s.Patch.size()));
    return blocks;
}

// The stream is kept until the end: libFLAC writes STREAMINFO (the MD5 of
// the values, the frame sizes) only then, over the stream's first bytes.
class FlacCoder final : public SampleCoder {
public:
    FlacCoder(const PreparedSample& s, std::uint64_t values, std::vector<Block> blocks)
        : blocks_(std::move(blocks)), encoder_(FLAC__stream_encoder_new())
    {
        if (!encoder_)
            NoMemory();
        FLAC__StreamEncoder* e = encoder_.get();
        const auto rate = static_cast<unsigned>(s.Rate);
        FLAC__stream_encoder_set_channels(e, 1);
        FLAC__stream_encoder_set_bits_per_sample(e, static_cast<unsigned>(s.Bits));
        FLAC__stream_encoder_set_sample_rate(e, rate);
        FLAC__stream_encoder_set_compression_level(e, FlacLevel);
        // Rates above 65535 Hz that are not a multiple of 10 are outside the
        // streamable subset; their frames name the rate by STREAMINFO's.
        FLAC__stream_encoder_set_streamable_subset(e, FLAC__format_sample_rate_is_subset(rate));
        FLAC__stream_encoder_set_total_samples_estimate(e, values);
        std::vector<FLAC__StreamMetadata*> list;
        for (const Block& b : blocks_)
            list.push_back(b.get());
        if (!list.empty())
            FLAC__stream_encoder_set_metadata(e, list.data(), static_cast<unsigned>(list.size()));
        // Initialising already calls Written with the stream's first bytes, so stream_ and at_
        // must be ready by now. libFLAC keeps `this`, so the coder must stay where it is.
        const FLAC__StreamEncoderInitStatus status =
            FLAC__stream_encoder_init_stream(e, &FlacCoder::Written, &FlacCoder::Seek, &FlacCoder::Tell, nullptr, this);
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            throw RuntimeError(std::string("FLAC encoder: ") + FLAC__StreamEncoderInitStatusString[status]);
    }
    // Deleting an encoder left before its end finishes the stream, which
    // nobody wants any more.
    ~FlacCoder() override
    {
        // Reset here and not by member destruction: stream_ is declared after encoder_ and would
        // be gone first, while Seek still reads its size.
        abandoned_ = true;
        encoder_.reset();
    }

    void Code(std::span<const std::int16_t> values, Bytes&) override { Encode(values); }
    void Code(std::span<const std::int8_t> values, Bytes&) override { Encode(values); }

    void Finish(Bytes& out) override
    {
        if (!FLAC__stream_encoder_finish(encoder_.get()))
            Failed();
        out.insert(out.end(), stream_.begin(), stream_.end());
        stream_ = {};
    }

private:
    template <typename T>
    void Encode(std::span<const T> values)
    {
        // libFLAC takes 32-bit integers, so the values are widened through a fixed stack buffer:
        // 10000 values go in as 4096, 4096 and 1808. They keep their own range, as the encoder was
        // set to the same bit depth.
        constexpr std::size_t Chunk = 4096;
        FLAC__int32 buffer[Chunk];
        for (std::size_t at = 0; at < values.size(); at += Chunk) {
            const std::size_t n = std::min(Chunk, values.size() - at);
            std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(at), n, buffer);
            if (!FLAC__stream_encoder_process_interleaved(encoder_.get(), buffer, static_cast<unsigned>(n)))
                Failed();
        }
    }

    [[noreturn]] void Failed()
    {
        // A client error is a callback's refusal, which Written gives when its buffer cannot grow,
        // so it gets the same message as libFLAC's own lack of memory.
        const FLAC__StreamEncoderState state = FLAC__stream_encoder_get_state(encoder_.get());
        if (state == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR || state == FLAC__STREAM_ENCODER_CLIENT_ERROR)
            NoMemory();
        throw RuntimeError(std::string("FLAC encoder: ") + FLAC__StreamEncoderStateString[state]);
    }

    static FLAC__StreamEncoderWriteStatus Written(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                  size_t bytes, uint32_t, uint32_t, void* client)
    {
        auto* self = static_cast<FlacCoder*>(client);
        if (self->abandoned_)
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        Bytes& s = self->stream_;
        // Bytes replace what lies at at_ and the rest is appended. With 1000 bytes stored and at_
        // at 1000, over is 0 and all are appended; after a seek to 26, a write of 16 only
        // replaces. The subtraction cannot wrap, because Seek keeps at_ within the stream.
        const std::size_t over = std::min(bytes, s.size() - self->at_);
        std::copy_n(buffer, over, s.begin() + static_cast<std::ptrdiff_t>(self->at_));
        try {
            s.insert(s.end(), buffer + over, buffer + bytes);
        } catch (const std::bad_alloc&) {
            // No exception may cross libFLAC; its state tells Failed.
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        self->at_ += bytes;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    static FLAC__StreamEncoderSeekStatus Seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client)
    {
        auto* self = static_cast<FlacCoder*>(client);
        if (offset > self->stream_.size())
            return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        self->at_ = static_cast<std::size_t>(offset);
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }
    static FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client)
    {
        *offset = static_cast<const FlacCoder*>(client)->at_;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    // Declared before encoder_ so that the blocks outlive it, as members are destroyed in reverse
    // order.
    std::vector<Block> blocks_; // libFLAC reads them until the end
    std::unique_ptr<FLAC__StreamEncoder, EncoderDelete> encoder_;
    Bytes stream_;
    std::size_t at_ = 0;
    bool abandoned_ = false;
};

class FlacContainer final : public ContainerWriter {
public:
    Bytes Head(const PreparedSample&, const DataSize&, const TInstrumentRec&) const override { return {}; }
    Bytes Tail(const PreparedSample&, std::uint64_t) const override { return {}; }
    std::unique_ptr<SampleCoder> Coder(const PreparedSample& s, std::uint64_t values,
                                       const TInstrumentRec& Instrument) const override
    {
        return std::make_unique<FlacCoder>(s, values, FlacBlocks(s, values, Instrument));
    }
};

} // namespace

const ContainerWriter& FlacWriter()
{
    static const FlacContainer writer;
    return writer;
}

} // namespace tph
