/*
 * Reads and replaces files only where the name leads to a regular file or to nothing. Reading
 * leaves that test to OpenRegularFile and reports trouble in its result; writing asks NotAKeptFile
 * first and throws. Both word the refusal through Refusal.
 */
#include "files/kept_file.h"

#include "core/errors.h"
#include "files/out_file.h"
#include "files/posix_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tph {

namespace {

std::string Kind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe (FIFO)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "no regular file";
}

std::string Refusal(const std::string& shown, mode_t mode) { return shown + " is " + Kind(mode) + ", not a file"; }

} // namespace

std::string NotAKeptFile(const std::string& path, const std::string& shown)
{
    struct stat st {};
    // A failed stat, whatever the cause, refuses nothing here; the open that follows meets the
    // error itself.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return Refusal(shown, st.st_mode);
}

KeptBytes ReadKeptFile(const std::string& path, std::size_t limit, const std::string& shown)
{
    KeptBytes k;
    const InFile f = OpenRegularFile(path);
    if (f.notRegular) {
        k.found = true;
        k.problem = Refusal(shown, f.st.st_mode);
        return k;
    }
    if (!f.ok()) {
        // Only ENOENT means absent: a file that may not be read (EACCES) counts as found and gets
        // a problem text.
        k.found = f.error != ENOENT;
        if (k.found)
            k.problem = shown + ": " + std::strerror(f.error);
        return k;
    }
    k.found = true;
    k.bytes.resize(limit);
    std::size_t got = 0;
    if (int err = ReadUpTo(f.fd, k.bytes.data(), limit, got))
        k.problem = shown + ": " + std::strerror(err);
    // Cut to what arrived, which after a read error is the part before it.
    k.bytes.resize(got);
    return k;
}

void WriteKeptFile(const std::string& path, const std::vector<std::uint8_t>& bytes, const std::string& shown)
{
    const std::string refused = NotAKeptFile(path, shown);
    if (!refused.empty())
        throw InOutError::WithText(ioAccessDenied, refused);
    OutFile out(path);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
}

} // namespace tph
