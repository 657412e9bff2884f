#include "files/preview_folder.h"

#include "core/errors.h"
#include "files/out_file.h"
#include "files/posix_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tph {

namespace {

bool HoldsEmptyWav(const std::string& folder)
{
    struct stat st {};
    return ::stat((folder + kEmptyWavName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Each missing folder on the way is made private; an existing one is taken
// as it is, but the last must be a real folder of the user's.
void MakeOwnFolder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            ThrowIoFromErrno(errno);
    }
    // Without its '/', so that a link is seen as one.
    const std::string last = folder.substr(0, folder.find_last_not_of('/') + 1);
    struct stat st {};
    if (::lstat(last.c_str(), &st) != 0)
        ThrowIoFromErrno(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw InOutError(ioAccessDenied);
}

} // namespace

std::string ChooseWorkDir(const PreviewFolders& folders)
{
    if (!folders.program.empty() && ::access(folders.program.c_str(), W_OK) == 0 && HoldsEmptyWav(folders.program))
        return folders.program;
    return folders.user;
}

void ProvideUserWorkDir(const PreviewFolders& folders)
{
    if (folders.user.empty() || folders.user.back() != '/')
        throw InOutError(ioFileNotFound);
    MakeOwnFolder(folders.user);
    if (HoldsEmptyWav(folders.user))
        return;
    InFile in = OpenRegularFile(folders.data + kEmptyWavName);
    if (in.notRegular)
        throw InOutError(ioAccessDenied);
    if (!in.ok())
        ThrowIoFromErrno(in.error);
    // A parking file is a tenth of a second of silence; anything far larger
    // is not the installed one.
    std::vector<unsigned char> bytes(1 << 20);
    std::size_t got = 0;
    if (int err = ReadUpTo(in.fd, bytes.data(), bytes.size(), got))
        ThrowIoFromErrno(err);
    OutFile out(folders.user + kEmptyWavName);
    out.Write(bytes.data(), got);
    out.Commit();
}

} // namespace tph
