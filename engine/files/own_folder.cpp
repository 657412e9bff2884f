/*
 * Makes, opens and clears folders through descriptors, so that a name swapped for a link midway
 * cannot redirect the work. OpenOwnFolder follows links in the base, then walks the inner steps
 * one by one, each from the descriptor of the folder before it, and hands out a descriptor only
 * when the last step has passed. MakeUniqueFolder and RemoveOldFolders start from that descriptor,
 * and removal descends the tree in the same way.
 */
#include "files/own_folder.h"

#include "core/errors.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tph {

namespace {

// O_NOFOLLOW guards only the last part of a name, which is why these flags are used with single
// steps and never with a whole path.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Our folders hold a folder per drag and its file; deeper is not ours.
constexpr int kMaxDepth = 8;

// Empty parts drop out: "/a//b/" gives "a" and "b". Whether the path began at the root is lost, so
// callers must keep that themselves.
std::vector<std::string> Steps(const std::string& path)
{
    std::vector<std::string> steps;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > at)
            steps.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return steps;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// The names in an open folder, but "." and "..".
std::vector<std::string> NamesIn(int folder)
{
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so it gets a copy and the caller's stays open.
    // The copy shares its read position with the original, hence the rewind before reading.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// The user's folder, made like `mkdir -p` where missing.
Fd OpenBase(const std::string& base, int& error)
{
    // The base must not be empty here, as front() needs a character; OpenOwnFolder turns an empty
    // one away first.
    std::string made = base.front() == '/' ? "/" : "";
    for (const std::string& step : Steps(base)) {
        made = Joined(made, step);
        // EEXIST also comes when a plain file has the name; the open with O_DIRECTORY below then
        // fails with ENOTDIR.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return Fd();
        }
    }
    Fd fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    error = fd.valid() ? 0 : errno;
    return fd;
}

std::string Why(const std::string& path, int error)
{
    if (error == ELOOP)
        return path + " is a link";
    if (error == ENOTDIR)
        return path + " is not a folder";
    return path + ": " + std::strerror(error);
}

// Works depth first, since a folder can be removed only once it is empty. The folder named at the
// start has depth 0, so folders down to depth 8 are entered and one at depth 9 makes the removal
// fail.
bool RemoveTree(int parent, const std::string& name, int depth)
{
    if (depth > kMaxDepth)
        return false;
    const Fd folder(::openat(parent, name.c_str(), kFolderFlags));
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid())
        return false;
    bool whole = true;
    for (const std::string& entry : NamesIn(folder.get())) {
        struct stat es {};
        // One failure does not stop the loop: the calls below stand before "&& whole", so they
        // still run when an earlier entry has failed.
        if (::fstatat(folder.get(), entry.c_str(), &es, AT_SYMLINK_NOFOLLOW) != 0)
            whole = false;
        else if (S_ISDIR(es.st_mode))
            whole = RemoveTree(folder.get(), entry, depth + 1) && whole;
        else if (S_ISREG(es.st_mode) && es.st_uid == ::geteuid())
            whole = ::unlinkat(folder.get(), entry.c_str(), 0) == 0 && whole;
        else
            whole = false;
    }
    return whole && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace

// The /proc name works only while this object keeps its descriptor open, and only within this
// process.
std::string OwnFolder::Reach(const std::string& name) const
{
    // The kernel's own name for an open descriptor: no step is looked up
    // by name again.
    const std::string byFd = "/proc/self/fd/" + std::to_string(fd.get());
    if (fd.valid() && ::access(byFd.c_str(), F_OK) == 0)
        return byFd + '/' + name;
    return Joined(path, name);
}

OwnFolder OpenOwnFolder(const std::string& base, const std::string& inside)
{
    OwnFolder f;
    f.path = base;
    if (base.empty()) {
        f.problem = "no folder was named";
        return f;
    }
    int error = 0;
    Fd at = OpenBase(base, error);
    if (!at.valid()) {
        f.problem = Why(base, error);
        return f;
    }
    for (const std::string& step : Steps(inside)) {
        f.path = Joined(f.path, step);
        if (::mkdirat(at.get(), step.c_str(), 0700) != 0 && errno != EEXIST) {
            f.problem = Why(f.path, errno);
            return f;
        }
        Fd next(::openat(at.get(), step.c_str(), kFolderFlags));
        if (!next.valid()) {
            // ENOTDIR also for a link to a file: say which it is.
            struct stat st {};
            // Saved before fstatat, which may overwrite errno.
            const int err = errno;
            const bool link = ::fstatat(at.get(), step.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            f.problem = Why(f.path, link ? ELOOP : err);
            return f;
        }
        struct stat st {};
        if (::fstat(next.get(), &st) != 0) {
            f.problem = Why(f.path, errno);
            return f;
        }
        // Checked on the open descriptor, not the name, and before the rights are touched.
        if (st.st_uid != ::geteuid()) {
            f.problem = f.path + " belongs to another user";
            return f;
        }
        // Rights 0755 leave 055 under the mask and become 0700; 0700 leaves 0 and is not changed.
        if ((st.st_mode & 077) != 0 && ::fchmod(next.get(), 0700) != 0) {
            f.problem = Why(f.path, errno);
            return f;
        }
        // The move closes the parent, which is no longer needed once the child is open.
        at = std::move(next);
    }
    f.fd = std::move(at);
    return f;
}

OwnFolder MakeUniqueFolder(const OwnFolder& folder, const std::string& prefix)
{
    if (!folder.ok())
        throw InOutError(ioAccessDenied);
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::minstd_rand pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        // The array's size counts its closing NUL; taking 1 off leaves the 62 characters to pick
        // from.
        for (int k = 0; k < 6; ++k)
            name += Letters[pick() % (sizeof Letters - 1)];
        if (::mkdirat(folder.fd.get(), name.c_str(), 0700) != 0) {
            // A taken name costs one of the 100 attempts; any other error ends the search at once.
            if (errno == EEXIST)
                continue;
            ThrowIoFromErrno(errno);
        }
        OwnFolder made;
        made.path = Joined(folder.path, name);
        made.fd = Fd(::openat(folder.fd.get(), name.c_str(), kFolderFlags));
        if (!made.ok())
            ThrowIoFromErrno(errno);
        return made;
    }
    ThrowIoFromErrno(EEXIST);
}

bool RemoveFolderAt(int parent, const std::string& name) { return RemoveTree(parent, name, 0); }

void RemoveOldFolders(const OwnFolder& folder, const std::string& prefix, std::time_t before)
{
    if (!folder.ok())
        return;
    for (const std::string& name : NamesIn(folder.fd.get())) {
        // An empty prefix matches every name.
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st {};
        // The link itself is examined, so a link to a folder is passed over. Folders that cannot
        // be removed whole are left without a report.
        if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            st.st_mtime <= before)
            RemoveFolderAt(folder.fd.get(), name);
    }
}

} // namespace tph
