#include "formats/patch_reader.h"

#include "files/instrument_name.h"
#include "files/posix_file.h"
#include "formats/containers/container_table.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace tph {

namespace {

std::uint32_t Le32(const std::uint8_t* b)
{
    return b[0] | static_cast<std::uint32_t>(b[1]) << 8 | static_cast<std::uint32_t>(b[2]) << 16 |
           static_cast<std::uint32_t>(b[3]) << 24;
}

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
        const std::uint32_t size = Le32(head.data() + 4);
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
        if (type == Application && length >= 4 && head.size() == 8 &&
            std::memcmp(head.data() + 4, PatchApplicationId, 4) == 0)
            return file.Payload(at + 8, length - 4);
        if (last)
            break;
        at += 4 + static_cast<std::uint64_t>(length);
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
            patch = FromWave(file, Le32(start.data() + 4));
        else if (begins(0, "fLaC"))
            patch = FromFlac(file);
        else if (begins(0, "Extended Instrument: ") || begins(0, "IMPI") || begins(0, "OggS"))
            throw PatchError::Missing(file.Name(), "it is no WAVE or FLAC file");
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
