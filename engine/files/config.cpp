#include "files/config.h"

#include "core/errors.h"
#include "files/posix_file.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace tph {

namespace {

// Only a missing file is created: one that exists but cannot be opened is
// reported, not replaced, so a file of the user's is never overwritten.
void CreateConfig(const std::string& path, const std::string& text)
{
    Fd fd;
    if (int err = CreateNewFile(path, fd)) {
        if (err == EEXIST) // appeared meanwhile; read what is there
            return;
        ThrowIoFromErrno(err);
    }
    int err = WriteAll(fd.get(), text.data(), text.size());
    if (err == 0)
        err = fd.Close();
    if (err != 0) {
        fd.Reset();
        ::unlink(path.c_str()); // a cut-off folder name would mislead the next start
        ThrowIoFromErrno(err);
    }
}

// A FIFO cannot hold up the start; anything but a regular file is refused
// before it is read. Gives no descriptor when the open itself failed.
InFile OpenConfig(const std::string& path)
{
    InFile f = OpenRegularFile(path);
    if (f.notRegular)
        throw NotAFileError(S_ISDIR(f.st.st_mode));
    if (!f.ok() && f.error != ENOENT)
        ThrowIoFromErrno(f.error);
    return f;
}

std::string ReadFirstLine(const Fd& fd)
{
    std::string line(ConfigLineLimit, '\0');
    std::size_t got = 0;
    if (int err = ReadUpTo(fd, line.data(), line.size(), got))
        ThrowIoFromErrno(err);
    line.resize(got);
    return line.substr(0, line.find_first_of("\r\x1A"));
}

} // namespace

std::string ReadConfig(const std::string& cfgPath, const std::string& programDir)
{
    if (cfgPath.empty())
        throw InOutError(ioFileNotFound);
    InFile f = OpenConfig(cfgPath);
    if (!f.ok()) {
        CreateConfig(cfgPath, programDir);
        f = OpenConfig(cfgPath);
        if (!f.ok())
            ThrowIoFromErrno(f.error);
    }
    return ReadFirstLine(f.fd);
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
