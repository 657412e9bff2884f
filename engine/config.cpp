#include "config.h"

#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tph {

namespace {

void WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowIoFromErrno(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Only a missing file is created: one that exists but cannot be opened is
// reported, not replaced, so a file of the user's is never overwritten.
void CreateConfig(const std::string& path, const std::string& text)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) // appeared meanwhile; read what is there
            return;
        ThrowIoFromErrno(errno);
    }
    try {
        WriteAll(fd, text);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str()); // a cut-off folder name would mislead the next start
        throw;
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(path.c_str());
        ThrowIoFromErrno(err);
    }
}

// O_NONBLOCK keeps a FIFO from holding up the start; anything but a regular
// file is refused before it is read.
int OpenForReading(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        ThrowIoFromErrno(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw NotAFileError(S_ISDIR(st.st_mode));
    }
    return fd;
}

std::string ReadFirstLine(int fd)
{
    std::string line;
    char buf[512];
    while (line.size() < ConfigLineLimit) {
        std::size_t want = std::min(sizeof buf, ConfigLineLimit - line.size());
        ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowIoFromErrno(errno);
        }
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\r' || buf[i] == '\x1A')
                return line;
            line += buf[i];
        }
    }
    return line;
}

} // namespace

std::string ReadConfig(const std::string& cfgPath, const std::string& programDir)
{
    if (cfgPath.empty())
        throw InOutError(ioFileNotFound);
    int fd = OpenForReading(cfgPath);
    if (fd < 0) {
        if (errno != ENOENT)
            ThrowIoFromErrno(errno);
        CreateConfig(cfgPath, programDir);
        fd = OpenForReading(cfgPath);
        if (fd < 0)
            ThrowIoFromErrno(errno);
    }
    try {
        std::string line = ReadFirstLine(fd);
        ::close(fd);
        return line;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::string ProgramDir()
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf)
        return {};
    std::string path(buf, static_cast<std::size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace tph
