#include "files/out_file.h"

#include "core/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tph {

namespace {

std::string FolderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where a link to a file leads: the file is replaced, not the link.
std::string LinkTarget(const std::string& path)
{
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    return target;
}

bool NamedTemporariesWanted()
{
    const char* v = std::getenv("TESSAPHON_NAMED_TEMPORARIES");
    if (v && *v && std::string(v) != "0")
        return true;
    // An unnamed file gets its name through /proc, or as root without it;
    // otherwise it could be written but never named.
    return ::access("/proc/self/fd", F_OK) != 0 && ::geteuid() != 0;
}

bool NoUnnamedFilesHere(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

} // namespace

namespace {

// ".tph-PID-" into `text`, without allocating; its length.
std::size_t FormatPrefix(char (&text)[32])
{
    const int n = std::snprintf(text, sizeof text, ".tph-%ld-", static_cast<long>(::getpid()));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

} // namespace

std::string TemporaryPrefix()
{
    char text[32];
    return std::string(text, FormatPrefix(text));
}

std::string TemporaryFolderFor(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return FolderOf(LinkTarget(path));
    return FolderOf(path);
}

void RemoveOwnTemporaries(const std::string& folder)
{
    // System calls only, no allocation: this runs while other threads of a
    // stopping process may be held anywhere.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    char prefix[32];
    const std::size_t prefixLength = FormatPrefix(prefix);
    alignas(8) char buf[4096];
    for (long got; (got = ::syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0;)
        for (long at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buf + at);
            struct stat st {};
            if (prefixLength > 0 && std::strncmp(e->d_name, prefix, prefixLength) == 0 &&
                ::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                ::unlinkat(dir, e->d_name, 0);
            at += e->d_reclen;
        }
    ::close(dir);
}

OutFile::OutFile(const std::string& path) : path_(path)
{
    if (path == "-") {
        toStdout_ = true;
        return;
    }
    if (path.empty() || path.back() == '/')
        throw InOutError(ioInvalidFilename);
    // Opening the file for writing (without truncating it) is also the test
    // that the user may write it: a file that may not be written stays as it
    // is, as it would if it were opened for writing; the rename alone would
    // not stop at that.
    OutTarget target = OpenExistingForWriting(path);
    std::optional<mode_t> mode;
    if (target.fd.valid()) {
        if (!S_ISREG(target.st.st_mode)) {
            // A device or pipe is written in place: replacing it by a
            // regular file would break it, and it holds nothing to lose.
            fd_ = std::move(target.fd);
            direct_ = true;
            return;
        }
        mode = target.st.st_mode & 07777;
        replaces_ = true;
        path_ = LinkTarget(path);
        target.fd.Reset();
    } else if (target.error != ENOENT) {
        ThrowIoFromErrno(target.error);
    }
    const std::string folder = FolderOf(path_);
    int err = EOPNOTSUPP;
    if (!NamedTemporariesWanted())
        err = CreateUnnamedFile(folder, fd_);
    if (err == 0)
        unnamed_ = true;
    else if (NoUnnamedFilesHere(err))
        fd_ = CreateUniqueFile(folder, TemporaryPrefix(), temp_);
    else
        ThrowIoFromErrno(err);
    // A replaced file keeps its rights; a new one has the usual ones already.
    if (mode)
        ::fchmod(fd_.get(), *mode);
}

OutFile::~OutFile()
{
    fd_.Reset();
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void OutFile::Write(const void* data, std::size_t size)
{
    if (int err = WriteAll(toStdout_ ? STDOUT_FILENO : fd_.get(), data, size)) {
        if (err == EPIPE)
            throw InOutError::WithText(EPIPE, "nothing is reading from " + path_ + " any more");
        ThrowIoFromErrno(err);
    }
}

void OutFile::Commit()
{
    if (toStdout_)
        return;
    if (direct_) {
        if (int err = fd_.Close())
            ThrowIoFromErrno(err);
        return;
    }
    // Data that the disk cannot take shows up at latest here.
    if (::fsync(fd_.get()) != 0 && errno != EINVAL)
        ThrowIoFromErrno(errno);
    if (unnamed_) {
        // A new file gets its name at once; one that replaces another is
        // named beside it and renamed over it, the only moment it has a
        // name of its own.
        int err = EEXIST;
        if (!replaces_ && (err = NameUnnamedFile(fd_, path_)) == 0) {
            if ((err = fd_.Close()) != 0) {
                ::unlink(path_.c_str());
                ThrowIoFromErrno(err);
            }
            return;
        }
        if (err != EEXIST)
            ThrowIoFromErrno(err);
        temp_ = MakeUniqueName(FolderOf(path_), TemporaryPrefix(),
                               [&](const std::string& name) { return NameUnnamedFile(fd_, name); });
    }
    if (int err = fd_.Close())
        ThrowIoFromErrno(err);
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
        ThrowIoFromErrno(errno);
    temp_.clear();
}

} // namespace tph
