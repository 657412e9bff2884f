// Instrument file bytes -> LoadInstrument -> both wavetables -> a short render.
//
// Input: the file image (its first 456 bytes are the record); one byte after
// the record, when present, picks the way out (three sample file formats, or
// the renderer straight into memory). A floating-point or input/output error
// is an accepted outcome; anything else that goes wrong aborts.
#include "fuzz_support.h"
#include "files/instrument_file.h"
#include "render/renderer.h"
#include "formats/sample_writers.h"
#include "files/twf_file.h"
#include "dsp/wave_kind.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tph;

namespace {

// Two blocks of the renderer, a few milliseconds under the sanitizers; a
// longer render only repeats the same steps.
constexpr int MaxSamples = 20000;

std::string Scratch(const char* name) { return fuzz::ScratchDir() + "/" + name; }

// Custom waveform names in a record point anywhere; in this harness they are
// sent to one of these, chosen by the name's first character, so that every
// kind of file a name can meet is met without touching the real file system.
enum CustomTarget { ctMissing, ctFolder, ctFifo, ctDevice, ctEmpty, ctOddByte, ctFromName, ctPeriod,
                    ctLong, ctDangling, ctTwf, ctTwfFromName, ctCount };

// Runs once per process, because the folder outlives a single input and a second mkdir would fail
// its check. The names "missing" and "nowhere" are deliberately never created. The "out" folder
// made here is the one RenderToFile writes into and OutFolderEmpty inspects.
void MakeCustomFiles()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fuzz::Check(::mkdir(Scratch("folder").c_str(), 0700) == 0, "mkdir");
    fuzz::Check(::mkfifo(Scratch("fifo").c_str(), 0600) == 0, "mkfifo");
    fuzz::Check(::symlink("/dev/zero", Scratch("device").c_str()) == 0, "symlink");
    fuzz::Check(::symlink(Scratch("nowhere").c_str(), Scratch("dangling").c_str()) == 0, "symlink");
    fuzz::WriteFile(Scratch("empty"), "", 0);
    fuzz::WriteFile(Scratch("odd"), "\x7f", 1);
    std::vector<std::int16_t> samples(5000);
    // The cast keeps the low 16 bits, so the ramp wraps through the signed range: sample 34 is
    // 33218, stored as -32318.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i * 977u);
    fuzz::WriteFile(Scratch("period"), samples.data(), 2 * WaveTableLength);
    fuzz::WriteFile(Scratch("long"), samples.data(), 2 * samples.size());
    WaveTable saw;
    // The first sixteen entries, -33000 to -32775, lie below the 16-bit minimum of -32768, so the
    // saved table is not confined to sample values.
    for (int i = 0; i < WaveTableLength; ++i)
        saw[i] = i * 15 - 33000;
    SaveTWFWave(Scratch("good.TWF"), saw, "Saw");
    fuzz::Check(::mkdir(Scratch("out").c_str(), 0700) == 0, "mkdir");
}

// Replaces the name in the field with a path inside the scratch folder. For two of the targets the
// rest of the name also becomes the file's content, which lets the fuzzer shape that file through
// the record itself.
void MapCustomName(ShortString<128>& field)
{
    const std::string name = field.str();
    if (name.empty())
        return; // the empty name is a case of its own
    // Indexed by CustomTarget, so the order must follow the enum. A name starting with 'A' (65)
    // gives 65 % 12 = 5 and meets "odd".
    static const char* const targets[ctCount] = {"missing", "folder",   "fifo",     "device", "empty",
                                                 "odd",     "named",    "period",   "long",   "dangling",
                                                 "good.TWF", "named.TWF"};
    auto which = static_cast<unsigned char>(name[0]) % ctCount;
    // The first character has been spent on the choice, so "Bxyz" (66 % 12 = 6) writes "xyz"; a
    // name of one character writes an empty file.
    if (which == ctFromName)
        fuzz::WriteFile(Scratch("named"), name.data() + 1, name.size() - 1);
    if (which == ctTwfFromName) {
        // The signature is put in front so that the input's bytes are read as what follows it,
        // rather than having to guess the signature first.
        std::string bytes(TWFSignature, sizeof TWFSignature);
        bytes.append(name, 1);
        fuzz::WriteFile(Scratch("named.TWF"), bytes.data(), bytes.size());
    }
    field.assign(Scratch(targets[which]));
}

// Shortens the length, held in seconds, to about 0.4535 s when it would give more than 20000
// values. Shorter, zero and negative lengths stay as they are.
void CapLength(TInstrumentRec& rec)
{
    const long double n = ToExtended(rec.SampleLength) * 44100.0L;
    // Beyond 32 bits the count itself is the error under test: no render runs.
    if (n > MaxSamples && n < 2147483647.5L)
        rec.SampleLength = ToReal48(MaxSamples / 44100.0L);
}

// Builds one oscillator's table and holds the build to all or nothing: unless it reports Built,
// the table must equal the copy taken beforehand. A FloatError is an accepted end; other
// exceptions are not caught here.
void BuildTable(const TInstrumentRec& rec, int osc, WaveTable& table)
{
    const WaveTable before = table;
    const std::uint8_t kind = osc == 1 ? rec.Osc1Kind : rec.Osc2Kind;
    try {
        BuildResult r = BuildWaveTable(rec, osc, kind, table);
        if (r != BuildResult::Built)
            fuzz::Check(table == before, "a build that did nothing changed the table");
    } catch (const FloatError&) {
        fuzz::Check(table == before, "a failed build changed the table");
    }
}

// Collects a render's bytes in order for RenderToMemory to compare. It also enforces the block
// rule: each write is non-empty, at most 32768 bytes and a whole number of 16-bit samples.
class MemorySink : public SampleSink {
public:
    std::vector<std::uint8_t> bytes;
    void Write(const void* data, std::size_t size) override
    {
        fuzz::Check(size > 0 && size <= 32768 && size % 2 == 0, "odd block size");
        auto p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

// Reads a little-endian number. The caller must know that at + 3 lies inside the vector;
// RenderToFile checks the file's size first. The top byte is widened before its shift so that it
// cannot reach the sign bit of an int.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// The entries "." and ".." are in every listing and do not count.
bool OutFolderEmpty()
{
    DIR* d = ::opendir(Scratch("out").c_str());
    fuzz::Check(d != nullptr, "opendir");
    bool empty = true;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            empty = false;
    ::closedir(d);
    return empty;
}

// Renders the same record twice, plain and then delta-coded, and checks one against the other. The
// size and sample checks run only when both renders finish.
void RenderToMemory(const TInstrumentRec& rec, const WaveTable& t1, const WaveTable& t2)
{
    MemorySink plain, delta;
    bool plainDone = false;
    try {
        RenderSample(rec, t1, t2, false, plain);
        // Tells the two renders apart in the handler: a FloatError before this point is accepted,
        // but one after it means that delta coding alone made the render fail.
        plainDone = true;
        RenderSample(rec, t1, t2, true, delta);
    } catch (const FloatError&) {
        fuzz::Check(!plainDone, "the same render failed only the second time");
        return;
    }
    const std::int32_t count = RenderedSampleCount(rec);
    fuzz::Check(count >= 0 && plain.bytes.size() == 2 * static_cast<std::size_t>(count),
                "data size differs from RenderedSampleCount");
    fuzz::Check(delta.bytes.size() == plain.bytes.size(), "delta-coded data of another size");
    std::uint16_t prev = 0;
    for (std::size_t i = 0; i < plain.bytes.size(); i += 2) {
        auto s = static_cast<std::uint16_t>(plain.bytes[i] | plain.bytes[i + 1] << 8);
        auto d = static_cast<std::uint16_t>(delta.bytes[i] | delta.bytes[i + 1] << 8);
        // Differences wrap at 16 bits, hence the cast: samples 5 and 3 must be coded as 5 and
        // 65534. The first sample is coded against zero.
        fuzz::Check(d == static_cast<std::uint16_t>(s - prev), "delta coding differs from the samples");
        prev = s;
    }
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::vector<std::uint8_t> b;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    fuzz::Check(f != nullptr, "a written sample file cannot be opened");
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    return b;
}

// Writes one sample file, reads it back and checks its size and, for WAVE and XI, some header
// fields. A writer that fails must leave nothing in the folder.
void RenderToFile(const TInstrumentRec& rec, const WaveTable& t1, const WaveTable& t2, int format)
{
    const std::string out = Scratch("out/sample");
    try {
        switch (format) {
        case 0: WriteWaveFile(out, rec, t1, t2); break;
        case 1: WriteRawFile(out, rec, t1, t2); break;
        default: WriteXIFile(out, rec, t1, t2); break;
        }
    } catch (const RuntimeError& e) {
        // Only these two kinds of RuntimeError are accepted outcomes; a plain one aborts the run.
        fuzz::Check(dynamic_cast<const FloatError*>(&e) || dynamic_cast<const InOutError*>(&e),
                    "a render failed with an error of neither kind");
        fuzz::Check(OutFolderEmpty(), "a failed render left a file");
        return;
    }
    const std::vector<std::uint8_t> b = ReadAll(out);
    // Removed before the checks on its content, because the entry point expects an empty folder
    // after each render.
    fuzz::Check(::unlink(out.c_str()) == 0, "unlink");
    const std::int32_t count = RenderedSampleCount(rec);
    fuzz::Check(count >= 0, "negative count from a capped length");
    const std::uint32_t d = 2u * static_cast<std::uint32_t>(count);
    // Bytes ahead of the sample data: 20000 samples take 40000 bytes, so the WAVE file must have
    // 40044, the raw one 40000 and the XI 40338.
    const std::size_t header = format == 0 ? 44 : format == 1 ? 0 : 338;
    fuzz::Check(b.size() == header + d, "file size differs from header and data size");
    if (format == 0) {
        // The RIFF size at offset 4 leaves out its own first eight bytes, so it is 44 - 8 = 36
        // more than the data size at offset 40.
        fuzz::Check(U32At(b, 4) == 36 + d && U32At(b, 40) == d, "WAVE sizes");
    } else if (format == 2) {
        fuzz::Check(U32At(b, 298) == d, "XI data size");
        // The field has 22 bytes, 316 to 337, but at most 20 characters are taken from the name,
        // so the last two must be zero, as must all unused ones.
        const std::string name = rec.InstrName.str().substr(0, 20);
        for (std::size_t i = 0; i < 22; ++i) {
            const char want = i < name.size() ? name[i] : '\0';
            fuzz::Check(static_cast<char>(b[316 + i]) == want, "XI sample name");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MakeCustomFiles();
    const std::string in = Scratch("in.tph");
    fuzz::WriteFile(in, data, size);

    TInstrumentRec rec{};
    try {
        LoadInstrument(in, rec);
    } catch (const InOutError& e) {
        // Only an input shorter than the record may fail to load, and only with this message.
        fuzz::Check(size < InstrumentRecSize && std::strcmp(e.what(), "Read beyond end of file") == 0,
                    "unexpected load error");
        return 0;
    }
    // This comparison has to precede CapLength, which may rewrite the length in the record.
    fuzz::Check(size >= InstrumentRecSize && std::memcmp(&rec, data, InstrumentRecSize) == 0,
                "the record is not the file's first 456 bytes");
    // Taken modulo 4 below: 0 is WAVE, 1 raw, 2 XI and 3 memory. An input that ends with the
    // record goes to WAVE.
    const std::uint8_t way = size > InstrumentRecSize ? data[InstrumentRecSize] : 0;

    CapLength(rec);

    // The custom file names are redirected in a copy, so the render still gets the record with its
    // own names.
    TInstrumentRec buildRec = rec;
    MapCustomName(buildRec.Osc1CustomFile);
    MapCustomName(buildRec.Osc2CustomFile);
    // Both tables start as zeros, and BuildTable makes sure they stay so if a build fails or does
    // nothing; the render then runs on a zero table.
    WaveTable t1{}, t2{};
    BuildTable(buildRec, 1, t1);
    BuildTable(buildRec, 2, t2);

    // Copied after CapLength, so that the last comparison shows changes made by the render alone.
    const TInstrumentRec before = rec;
    if (way % 4 == 3)
        RenderToMemory(rec, t1, t2);
    else
        RenderToFile(rec, t1, t2, way % 4);
    fuzz::Check(std::memcmp(&rec, &before, sizeof rec) == 0, "the render changed the record");
    fuzz::Check(OutFolderEmpty(), "a file was left behind");
    return 0;
}
