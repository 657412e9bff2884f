#include "custom_wave.h"

#include "posix_file.h"

#include <algorithm>
#include <cstdint>

namespace tph {

namespace {

constexpr std::size_t PeriodBytes = 2 * WaveTableLength;

} // namespace

bool LoadCustomWave(WaveTable& table, const std::string& fileName)
{
    if (fileName.empty())
        return false;
    // Read-only, so a read-only file still loads; anything but a regular
    // file (a folder, device or FIFO) is refused and nothing can hang.
    const InFile f = OpenRegularFile(fileName);
    if (!f.ok())
        return false;
    std::uint8_t bytes[PeriodBytes];
    std::size_t got = 0;
    // A failed read changes nothing: the samples were gathered aside.
    if (ReadUpTo(f.fd, bytes, PeriodBytes, got) != 0)
        return false;
    const std::size_t count = got / 2;
    if (count == 0)
        return true;
    for (std::size_t k = 0; k < count; ++k)
        table[k] = static_cast<std::int16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
    std::fill(table.begin() + static_cast<std::ptrdiff_t>(count), table.end(), table[count - 1]);
    return true;
}

} // namespace tph
