// Waveform file bytes under a ".TWF" name -> LoadTWFWave and the custom build
// that reads such names, checked against the file layout.
#include "files/custom_wave.h"
#include "fuzz_support.h"
#include "files/twf_file.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace tph;

namespace {

// The top byte is widened to unsigned before its shift, which could otherwise reach the sign bit
// of an int; FF FF FF FF gives -1.
std::int32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24);
}

// A table whose entries all differ, so that a write to a table that should have been kept shows
// up.
WaveTable Pattern()
{
    WaveTable t;
    for (int i = 0; i < WaveTableLength; ++i)
        t[i] = 0x40000 + i;
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz::ScratchDir() + "/wave.TWF";
    fuzz::WriteFile(path, data, size);

    // The size is tested first, so memcmp never reads past a short input.
    const bool foreign = size < sizeof TWFSignature || std::memcmp(data, TWFSignature, sizeof TWFSignature) != 0;
    const unsigned version = size >= 10 ? data[8] | data[9] << 8 : 0;
    // The order of the tests sets which error wins: a file with both a wrong version and a wrong
    // size must report the version. In the last test the size comparison guards the read of
    // data[10].
    std::string expectError;
    if (foreign)
        expectError = TWFForeignText;
    else if (size < 10)
        expectError = TWFDamagedText;
    else if (version != TWFVersion)
        expectError = TWFVersionText(version);
    else if (size != TWFFileSize || data[10] > TWFCaptionMax)
        expectError = TWFDamagedText;

    WaveTable table = Pattern();
    std::string caption = "before";
    try {
        LoadTWFWave(path, caption, table);
        fuzz::Check(expectError.empty(), "a file that breaks the layout was loaded");
        // Byte 10 holds the caption's length and its text starts at byte 12.
        fuzz::Check(caption == std::string(reinterpret_cast<const char*>(data) + 12, data[10]), "caption");
        for (int i = 0; i < WaveTableLength; ++i)
            fuzz::Check(table[i] == Le32(data + TWFDataOffset + 4 * static_cast<std::size_t>(i)), "entry");
    } catch (const WaveFileError& e) {
        fuzz::Check(e.what() == expectError, "wrong error for a waveform file");
        // Loading is all or nothing: an error must leave both outputs as they were.
        fuzz::Check(table == Pattern() && caption == "before", "a refused file changed the table or caption");
    }

    // The custom build: a loaded file whole, a foreign one as 16-bit data,
    // anything else refused with the table kept.
    WaveTable built = Pattern();
    const bool ok = LoadCustomOrTWFWave(built, path);
    if (expectError.empty()) {
        fuzz::Check(ok && built == table, "custom build differs from the waveform file");
    } else if (foreign) {
        WaveTable raw = Pattern();
        // Both tables start from the same pattern, so they must agree even when the 16-bit reading
        // fails.
        fuzz::Check(ok == LoadCustomWave(raw, path) && built == raw, "foreign file not read as 16-bit data");
    } else {
        fuzz::Check(!ok && built == Pattern(), "a damaged waveform file changed the table");
    }
    return 0;
}
