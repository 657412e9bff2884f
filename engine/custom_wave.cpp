#include "custom_wave.h"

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
int OpenRegularFile(const std::string& name)
{
    struct stat pre;
    if (::stat(name.c_str(), &pre) != 0 || !S_ISREG(pre.st_mode))
        return -1;
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool LoadCustomWave(WaveTable& table, const std::string& fileName)
{
    if (fileName.empty())
        return false;
    int fd = OpenRegularFile(fileName);
    if (fd < 0)
        return false;
    std::uint8_t bytes[PeriodBytes];
    std::size_t got = 0;
    bool ok = true;
    while (got < PeriodBytes) {
        ssize_t n = ::read(fd, bytes + got, PeriodBytes - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A failed read changes nothing: the samples were gathered aside.
    if (!ok)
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
