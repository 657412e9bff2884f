#include "files/posix_file.h"

#include "core/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace tph {

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int Fd::Release() noexcept
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::Reset() noexcept
{
    if (fd_ >= 0)
        ::close(Release());
}

int Fd::Close() noexcept
{
    if (fd_ < 0)
        return 0;
    // Linux frees the descriptor even when close fails: never retry.
    return ::close(Release()) == 0 ? 0 : errno;
}

namespace {

// The descriptor blocks again, so that reads and writes wait as usual.
int ClearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

} // namespace

InFile OpenRegularFile(const std::string& path)
{
    InFile f;
    // A name that already is no regular file is refused without an open:
    // opening a device can act by itself, and opening a FIFO would let its
    // waiting writer through. What decides is the descriptor's own fstat.
    if (::stat(path.c_str(), &f.st) == 0 && !S_ISREG(f.st.st_mode)) {
        f.notRegular = true;
        return f;
    }
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        f.error = errno;
        return f;
    }
    if (::fstat(fd.get(), &f.st) != 0) {
        f.error = errno;
        return f;
    }
    if (!S_ISREG(f.st.st_mode)) {
        f.notRegular = true;
        return f;
    }
    if (int err = ClearNonBlocking(fd.get())) {
        f.error = err;
        return f;
    }
    f.fd = std::move(fd);
    return f;
}

int ReadUpTo(const Fd& fd, void* data, std::size_t size, std::size_t& got)
{
    auto p = static_cast<char*>(data);
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd.get(), p + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

InFile OpenForReading(const std::string& path)
{
    if (path.empty())
        throw InOutError(ioFileNotFound);
    InFile f = OpenRegularFile(path);
    if (f.notRegular)
        throw InOutError(ioAccessDenied);
    if (!f.ok())
        ThrowIoFromErrno(f.error);
    return f;
}

std::size_t ReadFilePrefix(const std::string& path, void* data, std::size_t size)
{
    const InFile f = OpenForReading(path);
    std::size_t got = 0;
    if (int err = ReadUpTo(f.fd, data, size, got))
        ThrowIoFromErrno(err);
    return got;
}

int WriteAll(int fd, const void* data, std::size_t size)
{
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

OutTarget OpenExistingForWriting(const std::string& path)
{
    OutTarget t;
    // Without O_NONBLOCK a FIFO that nobody reads would hold the open
    // forever; with it the open fails at once with ENXIO.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        t.error = errno;
        if (t.error == ENXIO) {
            // Only to word the message; nothing is opened by this look.
            struct stat st {};
            const bool known = ::stat(path.c_str(), &st) == 0;
            if (known && S_ISFIFO(st.st_mode))
                throw InOutError::WithText(ENXIO, "Nothing is reading from the pipe \"" + path + "\"");
            if (known && S_ISSOCK(st.st_mode))
                throw InOutError::WithText(ENXIO, "\"" + path + "\" is a socket, not a file");
        }
        return t;
    }
    if (::fstat(fd.get(), &t.st) != 0 || (t.error = ClearNonBlocking(fd.get())) != 0) {
        if (t.error == 0)
            t.error = errno;
        return t;
    }
    t.fd = std::move(fd);
    return t;
}

int CreateNewFile(const std::string& path, Fd& fd)
{
    // 0666: the kernel takes the process's mask (and a folder's default
    // rights) off, as for any new file; the mask is never read or changed.
    fd = Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    return fd.valid() ? 0 : errno;
}

std::string MakeUniqueName(const std::string& folder, const std::string& prefix,
                           const std::function<int(const std::string&)>& make)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::minstd_rand pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + prefix;
        for (int k = 0; k < 8; ++k)
            candidate += Letters[pick() % (sizeof Letters - 1)];
        const int err = make(candidate);
        if (err == 0)
            return candidate;
        if (err != EEXIST)
            ThrowIoFromErrno(err);
    }
    ThrowIoFromErrno(EEXIST);
}

Fd CreateUniqueFile(const std::string& folder, const std::string& prefix, std::string& name)
{
    Fd fd;
    name = MakeUniqueName(folder, prefix, [&](const std::string& candidate) { return CreateNewFile(candidate, fd); });
    return fd;
}

int CreateUnnamedFile(const std::string& folder, Fd& fd)
{
    const std::string where = folder.empty() ? std::string(".") : folder;
    fd = Fd(::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    return fd.valid() ? 0 : errno;
}

int NameUnnamedFile(const Fd& fd, const std::string& path)
{
    // Through /proc any user may link the file in; AT_EMPTY_PATH needs a
    // privilege but no /proc.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int viaProc = errno;
    if (viaProc != ENOENT)
        return viaProc;
    if (::linkat(fd.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

std::optional<FileId> IdentityOf(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool SameFile(const std::string& a, const std::string& b)
{
    const auto ia = IdentityOf(a);
    return ia && ia == IdentityOf(b);
}

} // namespace tph
