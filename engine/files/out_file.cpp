#include "files/out_file.h"

#include "core/errors.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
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
        // Through a link the file it names is replaced, not the link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path_ = real;
            std::free(real);
        }
        target.fd.Reset();
    } else if (target.error != ENOENT) {
        ThrowIoFromErrno(target.error);
    }
    fd_ = CreateUniqueFile(FolderOf(path_), ".tph-", temp_);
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
    if (int err = WriteAll(toStdout_ ? STDOUT_FILENO : fd_.get(), data, size))
        ThrowIoFromErrno(err);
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
    if (int err = fd_.Close())
        ThrowIoFromErrno(err);
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
        ThrowIoFromErrno(errno);
    temp_.clear();
}

} // namespace tph
