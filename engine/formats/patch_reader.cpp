#include "formats/patch_reader.h"

#include "files/instrument_name.h"
#include "files/posix_file.h"
#include "formats/containers/container_table.h"
#include "formats/containers/iti.h"
#include "formats/containers/little_endian.h"
#include "formats/containers/xi.h"

#include <ogg/ogg.h>
#include <sys/types.h>
#include <vorbis/codec.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace tph {

namespace {

std::uint32_t Be24(const std::uint8_t* b)
{
    return static_cast<std::uint32_t>(b[0]) << 16 | static_cast<std::uint32_t>(b[1]) << 8 | b[2];
}

// A file read piece by piece at the places its headers name; nothing is
// read beyond what a patch needs.
class Pieces {
public:
    Pieces(const InFile& f, std::string name)
        : fd_(f.fd), size_(static_cast<std::uint64_t>(f.st.st_size)), name_(std::move(name))
    {
    }
    std::uint64_t Size() const { return size_; }
    const std::string& Name() const { return name_; }

    // The bytes at `at`, fewer where the file ends.
    PatchBytes At(std::uint64_t at, std::size_t count) const
    {
        PatchBytes b(count);
        std::size_t got = 0;
        if (::lseek(fd_.get(), static_cast<off_t>(at), SEEK_SET) < 0)
            ThrowIoFromErrno(errno);
        if (int err = ReadUpTo(fd_, b.data(), count, got))
            ThrowIoFromErrno(err);
        b.resize(got);
        return b;
    }

    // The payload of `length` bytes at `at`, as a patch.
    SamplePatch Payload(std::uint64_t at, std::uint64_t length) const
    {
        if (length > MaxPatchPayload)
            throw PatchError::Damaged(name_, "its length field says " + std::to_string(length) + " bytes");
        if (at + length > size_)
            throw PatchError::Damaged(name_, "the file ends inside it, " + std::to_string(at + length - size_) +
                                                 " bytes short");
        const PatchBytes payload = At(at, static_cast<std::size_t>(length));
        PatchReading r = ReadPatchPayload(payload);
        if (!r.Patch)
            throw PatchError::Damaged(name_, r.Damage);
        return *r.Patch;
    }

private:
    const Fd& fd_;
    std::uint64_t size_;
    std::string name_;
};

// RIFF chunks from offset 12, each id, size and body, padded to even.
SamplePatch FromWave(const Pieces& file, std::uint32_t riffSize)
{
    std::uint64_t at = 12;
    while (at + 8 <= file.Size()) {
        const PatchBytes head = file.At(at, 8);
        if (head.size() < 8)
            break;
        const std::uint32_t size = Get32(head.data() + 4);
        if (std::memcmp(head.data(), PatchChunkId, 4) == 0)
            return file.Payload(at + 8, size);
        at += 8 + static_cast<std::uint64_t>(size) + (size & 1);
    }
    const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(riffSize);
    if (riffEnd > file.Size())
        throw PatchError::Missing(file.Name(), "the file ends " + std::to_string(riffEnd - file.Size()) +
                                                   " bytes before its RIFF header says");
    throw PatchError::Missing(file.Name());
}

// FLAC metadata blocks from offset 4: a flag for the last one, the type,
// a 24-bit length; the patch is an APPLICATION block (type 2) of our id.
SamplePatch FromFlac(const Pieces& file)
{
    constexpr std::uint8_t Application = 2, Invalid = 127;
    std::uint64_t at = 4;
    while (at + 4 <= file.Size()) {
        const PatchBytes head = file.At(at, 8);
        if (head.size() < 4)
            break;
        const bool last = head[0] & 0x80;
        const std::uint8_t type = head[0] & 0x7F;
        const std::uint32_t length = Be24(head.data() + 1);
        if (type == Invalid)
            break;
        if (type == Application && length >= 4 && head.size() > 4 &&
            std::memcmp(head.data() + 4, PatchApplicationId, head.size() - 4) == 0)
            return file.Payload(at + 8, length - 4); // a file that ends inside the id is short of it all
        if (last)
            break;
        at += 4 + static_cast<std::uint64_t>(length);
    }
    throw PatchError::Missing(file.Name());
}

// A file that ends inside the page of its Vorbis comments (which it shares
// with the codebooks): libogg gives nothing of a page it cannot check, so
// the patch comment is looked for in that page's bytes, its 32-bit length
// just before it. Whole, it is read (its own CRC checks it); cut, even in
// its name, it is damaged; not there at all, the file holds none.
SamplePatch FromCutOgg(const Pieces& file, const PatchBytes& start, std::size_t page)
{
    const std::string_view name = PatchCommentName;
    auto same = [](std::uint8_t a, char b) {
        return std::toupper(a) == std::toupper(static_cast<unsigned char>(b));
    };
    auto at = static_cast<std::size_t>(std::search(start.begin(), start.end(), name.begin(), name.end(), same) -
                                       start.begin());
    bool nameCut = false;
    for (std::size_t k = std::min(name.size() - 1, start.size()); at == start.size() && k > 0; --k)
        if (std::equal(start.end() - static_cast<std::ptrdiff_t>(k), start.end(), name.begin(), same)) {
            at = start.size() - k;
            nameCut = true;
        }
    const std::string why = "the file ends inside its Vorbis headers";
    if (at == start.size())
        throw PatchError::Missing(file.Name(), why);
    const std::size_t body = page + 27 + (start.size() > page + 26 ? start[page + 26] : 0);
    const bool inBody = start.size() >= page + 27 && at >= body + 4;
    const std::uint64_t length = inBody ? Get32(start.data() + at - 4) : 0;
    // The last bytes may only look like the name's start: then a length a
    // patch comment can have must be before them.
    constexpr std::uint64_t Longest = sizeof PatchCommentName - 1 + (MaxPatchPayload + 2) / 3 * 4;
    if (nameCut && !(inBody && length > name.size() && length <= Longest))
        throw PatchError::Missing(file.Name(), why);
    if (!inBody)
        throw PatchError::Damaged(file.Name(), why); // it begins on an earlier page
    if (at + length > start.size())
        throw PatchError::Damaged(file.Name(), "the file ends inside it, " +
                                                   std::to_string(at + length - start.size()) + " bytes short");
    const std::optional<PatchBytes> payload =
        PatchOfComment(std::string_view(reinterpret_cast<const char*>(start.data() + at), length));
    PatchReading r = ReadPatchPayload(payload ? *payload : PatchBytes{});
    if (!r.Patch)
        throw PatchError::Damaged(file.Name(), r.Damage);
    return *r.Patch;
}

// The comments of an Ogg Vorbis stream: its second packet, read with
// libogg and libvorbis from the file's start (the headers come first).
SamplePatch FromOgg(const Pieces& file)
{
    constexpr std::uint64_t MostRead = 1 << 20; // a comment header of any size Tessaphon writes, and more
    const PatchBytes start = file.At(0, static_cast<std::size_t>(std::min(file.Size(), MostRead)));
    struct Decoder {
        ogg_sync_state sync;
        ogg_stream_state stream;
        vorbis_info info;
        vorbis_comment comment;
        bool streaming = false;
        Decoder()
        {
            ogg_sync_init(&sync);
            vorbis_info_init(&info);
            vorbis_comment_init(&comment);
        }
        ~Decoder()
        {
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
            if (streaming)
                ogg_stream_clear(&stream);
            ogg_sync_clear(&sync);
        }
    } d;
    char* buffer = ogg_sync_buffer(&d.sync, static_cast<long>(start.size()));
    if (!buffer)
        throw PatchError::Missing(file.Name(), "it is no Ogg stream");
    std::memcpy(buffer, start.data(), start.size());
    ogg_sync_wrote(&d.sync, static_cast<long>(start.size()));
    int headers = 0;
    bool lost = false; // a page that fails its CRC, or bytes between pages
    std::size_t pages = 0; // the bytes of the whole pages read
    ogg_page page;
    for (int got; headers < 2 && (got = ogg_sync_pageout(&d.sync, &page)) != 0;) {
        if (got < 0) {
            lost = true;
            continue;
        }
        pages += static_cast<std::size_t>(page.header_len + page.body_len);
        if (!d.streaming) {
            ogg_stream_init(&d.stream, ogg_page_serialno(&page));
            d.streaming = true;
        }
        if (ogg_stream_pagein(&d.stream, &page) != 0)
            continue; // a page of another stream
        ogg_packet packet;
        while (headers < 2 && ogg_stream_packetout(&d.stream, &packet) == 1) {
            if (vorbis_synthesis_headerin(&d.info, &d.comment, &packet) != 0) {
                if (lost)
                    throw PatchError::Damaged(file.Name(), "the Ogg pages of its headers fail their check");
                throw PatchError::Missing(file.Name(), "it is no Ogg Vorbis stream");
            }
            ++headers;
        }
    }
    if (headers < 2 && lost)
        throw PatchError::Damaged(file.Name(), "the Ogg pages of its headers fail their check");
    if (headers < 2 && start.size() == file.Size() && pages < start.size())
        return FromCutOgg(file, start, pages);
    if (headers < 2)
        throw PatchError::Missing(file.Name(), "its Vorbis comments are missing");
    for (int i = 0; i < d.comment.comments; ++i) {
        const std::string_view c(d.comment.user_comments[i], static_cast<std::size_t>(d.comment.comment_lengths[i]));
        if (std::optional<PatchBytes> payload = PatchOfComment(c)) {
            PatchReading r = ReadPatchPayload(*payload);
            if (!r.Patch)
                throw PatchError::Damaged(file.Name(), r.Damage);
            return *r.Patch;
        }
    }
    throw PatchError::Missing(file.Name());
}

} // namespace

bool MayHoldPatch(const std::string& path)
{
    const std::optional<SampleContainer> c = ContainerOfFileName(path);
    return c && FactsOf(*c).Patch != PatchPlace::None;
}

InstrumentImage ReadInstrumentSource(const std::string& path)
{
    if (path.empty() || IsInstrumentFileName(path))
        return ReadInstrumentFile(path);
    std::optional<SamplePatch> patch;
    InstrumentImage image;
    {
        const InFile f = OpenRegularFile(path);
        if (!f.ok())
            return ReadInstrumentFile(path); // with its errors
        const Pieces file(f, std::filesystem::path(path).filename().string());
        const PatchBytes start = file.At(0, 21);
        auto begins = [&](std::size_t at, std::string_view magic) {
            return start.size() >= at + magic.size() && std::memcmp(start.data() + at, magic.data(), magic.size()) == 0;
        };
        if (begins(0, "RIFF") && begins(8, "WAVE"))
            patch = FromWave(file, Get32(start.data() + 4));
        else if (begins(0, "fLaC"))
            patch = FromFlac(file);
        else if (begins(0, "OggS"))
            patch = FromOgg(file);
        else if (begins(0, XISignature) || begins(0, ItiSignature))
            throw PatchError::Missing(file.Name(), "it is no WAVE, FLAC or Ogg file");
    image.Id = {f.st.st_dev, f.st.st_ino};
    }
    if (!patch)
        return ReadInstrumentFile(path);
    image.Instrument = patch->Instrument;
    image.Size = InstrumentRecSize;
    image.FromSample = true;
    return image;
}

} // namespace tph
