#include "files/custom_wave.h"

#include "core/errors.h"
#include "files/posix_file.h"

#include <algorithm>
#include <cstdint>

namespace tph {

namespace {

constexpr std::size_t PeriodBytes = 2 * WaveTableLength;

// The bytes of the first period, gathered aside so that a failure changes
// nothing; `size` is the whole file's. Read-only, so a read-only file still
// loads; anything but a regular file (a folder, device or FIFO) is refused
// and nothing can hang. Raises InOutError with the reason.
std::size_t ReadPeriod(const std::string& name, std::uint8_t (&bytes)[PeriodBytes], off_t& size)
{
    if (name.empty())
        throw InOutError(ioFileNotFound).WithReason("No file name");
    const InFile f = OpenRegularFile(name);
    if (f.notRegular)
        throw NotAFileError(S_ISDIR(f.st.st_mode));
    if (!f.ok())
        ThrowIoFromErrno(f.error);
    std::size_t got = 0;
    if (int err = ReadUpTo(f.fd, bytes, PeriodBytes, got))
        ThrowIoFromErrno(err);
    size = f.st.st_size;
    return got;
}

void Fill(WaveTable& table, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k)
        table[k] = static_cast<std::int16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
    std::fill(table.begin() + static_cast<std::ptrdiff_t>(count), table.end(), table[count - 1]);
}

} // namespace

bool LoadCustomWave(WaveTable& table, const std::string& fileName)
{
    std::uint8_t bytes[PeriodBytes];
    off_t size = 0;
    std::size_t got = 0;
    try {
        got = ReadPeriod(fileName, bytes, size);
    } catch (const InOutError&) {
        return false;
    }
    if (got / 2 > 0)
        Fill(table, bytes, got / 2);
    return true;
}

void ReadCustomWave(WaveTable& table, const std::string& fileName)
{
    std::uint8_t bytes[PeriodBytes];
    off_t size = 0;
    const std::size_t got = ReadPeriod(fileName, bytes, size);
    if (got < 2)
        throw InOutError(ioReadBeyondEnd).WithReason("The file holds no whole 16-bit sample");
    if (size % 2 != 0)
        throw InOutError(ioReadBeyondEnd).WithReason("The file's length is odd: 16-bit samples take two bytes each");
    Fill(table, bytes, got / 2);
}

} // namespace tph
