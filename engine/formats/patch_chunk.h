// The patch inside a sample: the instrument record a sample was rendered
// from and the export options it was written with, so that the sample opens
// again as its instrument. One payload, carried three ways: a RIFF chunk of
// its own after a WAVE's data (and smpl), which every reader skips; a FLAC
// APPLICATION block; a Vorbis comment, in base64.
//
// The payload (numbers little-endian):
//   offset  size  value
//   0       1     version, 1
//   1       456   the instrument record, byte for byte as a .TPH file holds it
//   457     2     N: the length of the options text
//   459     N     the options, ASCII "name=value" lines each ending in "\n":
//                 container, rate, bits, dither, loop, tune, trim, normalise
//                 (the values as tessaphon-render's options take them)
//   459+N   4     CRC-32 (zlib's) of every byte before it
#pragma once

#include "core/errors.h"
#include "core/instrument.h"
#include "formats/export_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tph {

constexpr std::uint8_t PatchVersion = 1;
// The RIFF chunk's id: lower and upper case mixed, as no registered id is.
inline constexpr char PatchChunkId[] = "tPhX";
// The FLAC APPLICATION block's id.
inline constexpr char PatchApplicationId[] = "TPhX";
// The Vorbis comment's field name; its value is the payload in base64.
inline constexpr char PatchCommentName[] = "TESSAPHON_PATCH";
// Far more than a payload needs: a larger one is not read at all.
constexpr std::size_t MaxPatchPayload = 64 * 1024;

using PatchBytes = std::vector<std::uint8_t>;

// What a sample's patch holds.
struct SamplePatch {
    TInstrumentRec Instrument;
    std::string Options; // the lines of the options text
};

std::string PatchOptionsText(const ExportFormat& format);
// The payload for a file of `format` rendered from `Instrument`.
PatchBytes PatchPayload(const TInstrumentRec& Instrument, const ExportFormat& format);
// The RIFF chunk: id, size, payload and the pad byte of an odd size.
PatchBytes PatchRiffChunk(std::span<const std::uint8_t> payload);
// The FLAC APPLICATION block's data: the id, then the payload.
PatchBytes PatchApplicationData(std::span<const std::uint8_t> payload);
// The Vorbis comment "TESSAPHON_PATCH=<base64>".
std::string PatchComment(std::span<const std::uint8_t> payload);
// The payload of a comment of that name (the name in any case, as Vorbis
// comments compare them); nothing for another comment. A value that is no
// base64 gives a payload that ReadPatchPayload refuses.
std::optional<PatchBytes> PatchOfComment(std::string_view comment);

// The patch in a payload, or why it is damaged ("its CRC does not match").
struct PatchReading {
    std::optional<SamplePatch> Patch;
    std::string Damage;
};
PatchReading ReadPatchPayload(std::span<const std::uint8_t> payload);

// A sample that cannot be opened as an instrument: "bell.wav holds no
// Tessaphon patch", "bell.wav's patch is damaged: its CRC does not match".
class PatchError : public RuntimeError {
public:
    static PatchError Missing(const std::string& name, const std::string& why = {});
    static PatchError Damaged(const std::string& name, const std::string& why);
    bool IsDamaged() const { return damaged_; }

private:
    PatchError(const std::string& text, bool damaged) : RuntimeError(text), damaged_(damaged) {}
    bool damaged_;
};

} // namespace tph
