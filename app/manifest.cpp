/*
 * Describes rendered samples as JSON, one object to a line. WriteManifest joins the lines that
 * ManifestLine builds from an entry's facts and its instrument record; Controls walks the control
 * table over that record, and FieldJson decodes each field's bytes. The ordered JSON type keeps
 * keys in the order they are inserted, so that order is part of the output.
 */
#include "manifest.h"

#include "core/note_name.h"
#include "dsp/real48.h"
#include "dsp/wave_kind.h"
#include "edit/control_table.h"
#include "files/out_file.h"
#include "formats/tuning.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

using namespace tph;
using json = nlohmann::ordered_json;

namespace {

// A field's value as its control holds it: a number in the entry's unit,
// a flag, a waveform's caption or a text.
json FieldJson(const ControlEntry& c, const TInstrumentRec& rec)
{
    // Types and ids are tested before sizes, because a size alone does not tell a flag or waveform
    // from a number. The sizes sort the rest, so a text field must not be one byte or
    // sizeof(Real48) bytes long.
    const std::uint8_t* bytes = FieldBytes(c, rec);
    if (c.Type == FieldType::Flag)
        return bytes[0] != 0;
    if (c.Type == FieldType::Milliseconds) {
        std::int32_t ms = 0;
        // Copied rather than cast, as a field's bytes need not be aligned for an integer.
        std::memcpy(&ms, bytes, sizeof ms);
        return ms;
    }
    if (c.Id == ControlId::Osc1Kind || c.Id == ControlId::Osc2Kind) {
        // A waveform number without a caption is written as the number, so the value is not lost.
        if (const char* caption = MenuCaption(bytes[0]))
            return caption;
        return bytes[0];
    }
    if (c.Size == sizeof(Real48)) {
        Real48 r;
        std::memcpy(&r, bytes, sizeof r);
        return static_cast<double>(ToExtended(r)); // NaN and infinities become null
    }
    // What remains after this is text. Its length byte is capped at the field's room: a 21-byte
    // field claiming 40 characters gives 20.
    if (c.Size == 1)
        return bytes[0];
    // A short string: its length byte, then the characters.
    return std::string(reinterpret_cast<const char*>(bytes) + 1, std::min<std::size_t>(bytes[0], c.Size - 1));
}

json Controls(const TInstrumentRec& rec)
{
    json controls = json::object();
    for (const ControlEntry& c : ControlTable()) {
        if (c.Id == ControlId::Header)
            continue; // the file's signature, set by nobody
        // Keyed by Field, so two table entries with the same Field would leave one value.
        controls[c.Field] = {{"name", c.Title}, {"value", FieldJson(c, rec)}, {"unit", c.Unit}};
    }
    return controls;
}

json Pitch(const std::optional<long double>& pitch)
{
    if (!pitch)
        return nullptr;
    // Pitch counts semitones: 60.037 has 60 as its nearest note and lies round(37) / 10 = 3.7
    // cents above it. The clamp below keeps the conversion to int in range for extreme pitches.
    const long double nearest = std::round(*pitch);
    const std::string note = NoteName(static_cast<int>(std::clamp<long double>(nearest, -1, 200)));
    return {{"hz", static_cast<double>(FrequencyOfPitch(*pitch))},
            {"note", note == "?" ? json(nullptr) : json(note)},
            {"cents", static_cast<double>(std::round((*pitch - nearest) * 1000) / 10)}};
}

} // namespace

std::string ManifestLine(const ManifestEntry& e)
{
    const SampleFacts& f = e.Facts;
    // Peak and loop are entered as null to hold their place in the key order; the assignments
    // below replace the value without moving the key. Dumping with indent -1 and escaped line
    // breaks keeps the object on one line.
    json line = {
        {"file", e.File},
        {"format", ContainerName(e.Container)},
        {"instrument", e.Instrument ? json(*e.Instrument) : json(nullptr)},
        {"seed", e.Seed ? json(*e.Seed) : json(nullptr)},
        {"length", f.Count},
        {"seconds", static_cast<double>(f.Count) / f.Rate},
        {"rate", f.Rate},
        {"bits", f.Bits},
        {"peak_dbfs", nullptr},
        {"pitch", Pitch(f.Pitch)},
        {"loop", nullptr},
        {"controls", Controls(e.Record)},
        {"version", TPH_VERSION},
    };
    // Rounded to hundredths: -1.237 becomes -1.24, and -0.004 would become -0 without the added
    // 0.0.
    if (auto db = PeakDbfs(f))
        line["peak_dbfs"] = std::round(*db * 100) / 100 + 0.0; // never -0
    if (f.Loop)
        line["loop"] = {{"start", f.Loop->Start}, {"end", f.Loop->End}};
    if (!f.Zones.empty()) {
        json zones = json::array();
        for (const SampleFacts::Zone& z : f.Zones) {
            json zone = {{"note", NoteName(z.Note)},
                         {"pitch", Pitch(z.Pitch)},
                         {"length", z.Count},
                         {"rate", z.Rate},
                         {"loop", z.Loop ? json{{"start", z.Loop->Start}, {"end", z.Loop->End}} : json(nullptr)}};
            // The key is left out for take 0, so a reader must allow for its absence.
            if (z.Take > 0)
                zone["take"] = z.Take;
            zones.push_back(zone);
        }
        line["zones"] = zones;
    }
    // Names and file names are bytes, not always UTF-8.
    return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

void WriteManifest(const std::string& path, const std::vector<ManifestEntry>& entries)
{
    // The whole text is built before the file is opened, so a failure while building a line does
    // not touch the path. No entries give an empty file.
    std::string text;
    for (const ManifestEntry& e : entries)
        text += ManifestLine(e) + "\n";
    OutFile f(path);
    f.Write(text.data(), text.size());
    f.Commit();
}
