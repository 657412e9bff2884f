#include "custom_wave.h"

#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tph {

namespace {

constexpr std::size_t PeriodBytes = 2 * WaveTableLength;

// Opened for reading only, so a read-only file still loads. Anything but a
// regular file is refused before it is even opened (opening some devices
// does something by itself); O_NONBLOCK and the second test cover a file
// swapped for a FIFO or device in between, so nothing can hang the load.
// Returns the descriptor, or raises.
int OpenRegularFile(const std::string& name, off_t& size)
{
    auto notRegular = [](const struct stat& st) { return NotAFileError(S_ISDIR(st.st_mode)); };
    if (name.empty())
        throw InOutError(ioFileNotFound).WithReason("No file name");
    struct stat pre;
    if (::stat(name.c_str(), &pre) != 0)
        ThrowIoFromErrno(errno);
    if (!S_ISREG(pre.st_mode))
        throw notRegular(pre);
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        ThrowIoFromErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        if (S_ISREG(st.st_mode))
            ThrowIoFromErrno(err);
        throw notRegular(st);
    }
    size = st.st_size;
    return fd;
}

// The bytes of the first period, gathered aside so that a failure changes
// nothing. Raises InOutError.
std::size_t ReadPeriod(const std::string& name, std::uint8_t (&bytes)[PeriodBytes], off_t& size)
{
    const int fd = OpenRegularFile(name, size);
    std::size_t got = 0;
    while (got < PeriodBytes) {
        ssize_t n = ::read(fd, bytes + got, PeriodBytes - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ThrowIoFromErrno(err);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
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
