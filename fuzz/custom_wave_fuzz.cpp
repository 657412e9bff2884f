// Custom waveform bytes -> LoadCustomWave, checked against the file format:
// whole 16-bit samples of the first period, the last one held to the end.
#include "files/custom_wave.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz::ScratchDir() + "/wave.raw";
    fuzz::WriteFile(path, data, size);

    tph::WaveTable table;
    for (int i = 0; i < tph::WaveTableLength; ++i)
        table[i] = 0x40000 + i; // no 16-bit sample can look like this
    const tph::WaveTable before = table;

    bool ok = tph::LoadCustomWave(table, path);
    fuzz::Check(ok, "a readable regular file was refused");

    const std::size_t count = std::min<std::size_t>(size / 2, tph::WaveTableLength);
    if (count == 0) {
        fuzz::Check(table == before, "a file without a whole sample changed the table");
        return 0;
    }
    for (std::size_t k = 0; k < tph::WaveTableLength; ++k) {
        std::size_t s = k < count ? k : count - 1;
        auto expect = static_cast<std::int16_t>(data[2 * s] | data[2 * s + 1] << 8);
        fuzz::Check(table[k] == expect, "table entry differs from the file's sample");
    }
    return 0;
}
