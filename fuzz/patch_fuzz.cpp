// Sample file bytes -> ReadInstrumentSource: the patch inside a WAVE, FLAC or
// Ogg file, or why there is none.
//
// Input: the file's bytes. The same bytes are also read as a payload and, in
// base64, as a Vorbis comment. A PatchError or input/output error is an
// accepted outcome; anything else that goes wrong aborts.
#include "fuzz_support.h"
#include "formats/base64.h"
#include "formats/patch_chunk.h"
#include "formats/patch_reader.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace tph;

namespace {

bool SameRecord(const TInstrumentRec& a, const TInstrumentRec& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A record read back is written and read again unchanged.
void CheckRoundTrip(const TInstrumentRec& rec)
{
    const PatchReading again = ReadPatchPayload(PatchPayload(rec, ExportFormat{}));
    fuzz::Check(again.Patch && SameRecord(again.Patch->Instrument, rec), "a record read back does not round-trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::ScratchDir() + "/sample";
    fuzz::WriteFile(path, data, size);
    try {
        const InstrumentImage image = ReadInstrumentSource(path);
        if (image.FromSample) {
            fuzz::Check(image.Size == InstrumentRecSize, "a patch's size");
            CheckRoundTrip(image.Instrument);
        }
    } catch (const RuntimeError&) {
        // No patch, a damaged one, too short for an instrument file.
    }

    const std::span<const std::uint8_t> bytes(data, size);
    const PatchReading direct = ReadPatchPayload(bytes);
    fuzz::Check(direct.Patch.has_value() != !direct.Damage.empty(), "a reading is a patch or a damage");
    if (direct.Patch)
        CheckRoundTrip(direct.Patch->Instrument);

    const std::string coded = Base64Encode(bytes);
    fuzz::Check(Base64Decode(coded) == std::vector<std::uint8_t>(data, data + size), "base64 does not round-trip");
    const auto comment = PatchOfComment(PatchComment(bytes));
    fuzz::Check(comment && *comment == std::vector<std::uint8_t>(data, data + size), "the comment does not round-trip");
    // The bytes as comment text: any value, base64 or not, is read or refused.
    const auto text = PatchOfComment(std::string(PatchCommentName) + "=" +
                                     std::string(reinterpret_cast<const char*>(data), size));
    fuzz::Check(text.has_value(), "a comment of the patch's name is the patch's");
    (void)ReadPatchPayload(*text);
    return 0;
}
