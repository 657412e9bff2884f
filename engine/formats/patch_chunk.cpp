/*
 * Packs an instrument record and its export options into one checksummed payload, wraps that for
 * each kind of sample file, and takes it apart again. The wrappers treat the payload as opaque
 * bytes, so its layout is known only to the pair that builds and reads it, through the offsets
 * they share. Reading reports damage as text in the result instead of throwing, which leaves the
 * caller to add the file's name.
 */
#include "formats/patch_chunk.h"

#include "core/ascii_case.h"
#include "formats/base64.h"
#include "formats/containers/container_table.h"
#include "formats/containers/little_endian.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace tph {

namespace {

// With a 456-byte record the options length is at 457 and the text at 459, so the shortest
// payload, with no options, is 463 bytes.
constexpr std::size_t RecordAt = 1;
constexpr std::size_t OptionsLengthAt = RecordAt + InstrumentRecSize;
constexpr std::size_t OptionsAt = OptionsLengthAt + 2;
constexpr std::size_t CrcSize = 4;

std::uint32_t Crc(std::span<const std::uint8_t> bytes)
{
    return static_cast<std::uint32_t>(
        ::crc32(::crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

} // namespace

std::string PatchOptionsText(const ExportFormat& f)
{
    std::string normalise = "off";
    if (f.Normalise) {
        char db[32];
        // One decimal is kept: -3.14 is stored as -3.1.
        std::snprintf(db, sizeof db, "%.1f", *f.Normalise);
        normalise = db;
    }
    return std::string("container=") + ContainerName(f.Container) + "\nrate=" + std::to_string(f.Rate) +
           "\nbits=" + std::to_string(f.Bits) + "\ndither=" + OnOff(f.Dither) + "\nloop=" + LoopText(f.Loop) +
           "\ntune=" + TuneText(f.Tune) + "\ntrim=" + OnOff(f.Trim) + "\nnormalise=" + normalise + "\n";
}

PatchBytes PatchPayload(const TInstrumentRec& Instrument, const ExportFormat& format)
{
    const std::string options = PatchOptionsText(format);
    PatchBytes b;
    b.reserve(OptionsAt + options.size() + CrcSize);
    b.push_back(PatchVersion);
    const auto* rec = reinterpret_cast<const std::uint8_t*>(&Instrument);
    b.insert(b.end(), rec, rec + InstrumentRecSize);
    Append16(b, static_cast<std::uint32_t>(options.size()));
    b.insert(b.end(), options.begin(), options.end());
    // The CRC is computed before Append32 adds to b, so it covers everything but itself.
    Append32(b, Crc(b));
    return b;
}

PatchBytes PatchRiffChunk(std::span<const std::uint8_t> payload)
{
    PatchBytes b;
    AppendText(b, PatchChunkId);
    // The size leaves out the pad byte: a 573-byte payload says 573 and takes 582 bytes with
    // header and pad. FromWave steps over the pad by the same rule.
    Append32(b, Fits32(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    if (payload.size() % 2)
        b.push_back(0);
    return b;
}

PatchBytes PatchApplicationData(std::span<const std::uint8_t> payload)
{
    PatchBytes b;
    AppendText(b, PatchApplicationId);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

std::string PatchComment(std::span<const std::uint8_t> payload)
{
    return std::string(PatchCommentName) + "=" + Base64Encode(payload);
}

std::optional<PatchBytes> PatchOfComment(std::string_view comment)
{
    // The first '=' ends the name; later ones may be base64 padding.
    const auto eq = comment.find('=');
    if (eq == std::string_view::npos || AsciiLower(comment.substr(0, eq)) != AsciiLower(PatchCommentName))
        return std::nullopt;
    // A value that is no base64 is a damaged payload, not another comment.
    return Base64Decode(comment.substr(eq + 1)).value_or(PatchBytes{});
}

PatchReading ReadPatchPayload(std::span<const std::uint8_t> payload)
{
    PatchReading r;
    const std::size_t size = payload.size();
    // Must come first: it keeps size - CrcSize from wrapping below zero and the fixed offsets
    // inside the payload.
    if (size < OptionsAt + CrcSize) {
        r.Damage = "it holds " + std::to_string(size) + " bytes, fewer than a patch has";
        return r;
    }
    // Checked before the version, so a corrupted version byte is reported as a CRC mismatch, not
    // as another version.
    if (Get32(payload.data() + size - CrcSize) != Crc(payload.first(size - CrcSize))) {
        r.Damage = "its CRC does not match";
        return r;
    }
    if (payload[0] != PatchVersion) {
        r.Damage = "its version is " + std::to_string(payload[0]) + ", and this program reads version " +
                   std::to_string(PatchVersion);
        return r;
    }
    // Low byte first: 2C 01 is 300, which calls for a payload of 459 + 300 + 4 = 763 bytes.
    const std::size_t options = payload[OptionsLengthAt] | static_cast<std::size_t>(payload[OptionsLengthAt + 1]) << 8;
    if (OptionsAt + options + CrcSize != size) {
        r.Damage = "its length is " + std::to_string(size) + " bytes, and its options say " +
                   std::to_string(OptionsAt + options + CrcSize);
        return r;
    }
    SamplePatch p;
    // Copied out, as bytes inside the payload need not be aligned for the record.
    std::memcpy(&p.Instrument, payload.data() + RecordAt, InstrumentRecSize);
    p.Options.assign(reinterpret_cast<const char*>(payload.data() + OptionsAt), options);
    r.Patch = p;
    return r;
}

PatchError PatchError::Missing(const std::string& name, const std::string& why)
{
    return PatchError(name + " holds no Tessaphon patch" + (why.empty() ? "" : " (" + why + ")"), false);
}

PatchError PatchError::Damaged(const std::string& name, const std::string& why)
{
    return PatchError(name + "'s patch is damaged: " + why, true);
}

} // namespace tph
