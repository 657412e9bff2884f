#include "out_file.h"

#include "errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tph {

namespace {

std::string FolderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

OutFile::OutFile(const std::string& path) : path_(path)
{
    if (path == "-") {
        toStdout_ = true;
        fd_ = STDOUT_FILENO;
        return;
    }
    if (path.empty() || path.back() == '/')
        throw InOutError(ioInvalidFilename);
    struct stat st {};
    bool replacing = false;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw InOutError(ioAccessDenied);
        if (!S_ISREG(st.st_mode)) {
            // A device or pipe is written in place: replacing it by a
            // regular file would break it, and it holds nothing to lose.
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0)
                ThrowIoFromErrno(errno);
            direct_ = true;
            return;
        }
        // A file the user may not write stays as it is, as it would if it
        // were opened for writing; the rename alone would not stop at that.
        if (::access(path.c_str(), W_OK) != 0)
            ThrowIoFromErrno(errno);
        replacing = true;
        // Through a link the file it names is replaced, not the link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path_ = real;
            std::free(real);
        }
    }
    std::string templ = FolderOf(path_) + ".tph-XXXXXX";
    fd_ = ::mkstemp(templ.data());
    if (fd_ < 0)
        ThrowIoFromErrno(errno);
    temp_ = templ;
    // mkstemp makes the file private; a replaced file keeps its rights, a
    // new one gets the usual ones.
    mode_t mode = st.st_mode & 07777;
    if (!replacing) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
}

OutFile::~OutFile()
{
    if (toStdout_)
        return;
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void OutFile::Write(const void* data, std::size_t size)
{
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowIoFromErrno(errno);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void OutFile::Commit()
{
    if (toStdout_)
        return;
    if (direct_) {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            ThrowIoFromErrno(errno);
        return;
    }
    // Data that the disk cannot take shows up at latest here.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        ThrowIoFromErrno(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        ThrowIoFromErrno(errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
        ThrowIoFromErrno(errno);
    temp_.clear();
}

std::size_t ReadFilePrefix(const std::string& path, void* data, std::size_t size)
{
    if (path.empty())
        throw InOutError(ioFileNotFound);
    // Non-blocking, so a pipe with no writer cannot hang the open; only
    // regular files are read, a folder, device or pipe is refused.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        ThrowIoFromErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw InOutError(ioAccessDenied);
    }
    auto p = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, p + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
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

} // namespace tph
