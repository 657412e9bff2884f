// Files opened once and then known only by their descriptor, so that what is
// checked is what is read or written: the one way the program opens a file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace tph {

// An open descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release() noexcept;
    void Reset() noexcept;
    // Closes now; 0 or the errno of close, where a write's failure may show.
    int Close() noexcept;

private:
    int fd_ = -1;
};

// A file opened for reading, or why it was not.
struct InFile {
    Fd fd;            // open only when the name was a regular file
    struct stat st {}; // what the name was, also when it was refused
    int error = 0;    // errno of a failed open; 0 when opened or refused
    bool notRegular = false; // a folder, device, pipe or socket: refused

    bool ok() const { return fd.valid(); }
};

// Opens `path` read-only, once, without blocking (a FIFO without a writer,
// a terminal), and keeps it only when fstat on the descriptor says it is a
// regular file; reads then block as usual. A name that is no regular file
// before the open is not opened at all.
InFile OpenRegularFile(const std::string& path);

// OpenRegularFile for a file the program reads, raising InOutError where it
// cannot: "File not found" for an empty name, "File access denied" for a
// folder, device or pipe, else the open's errno.
InFile OpenForReading(const std::string& path);

// Reads from the descriptor's position until its end or `size` bytes, into
// `data`; `got` says how many came. Returns 0 or the errno of a failed read.
int ReadUpTo(const Fd& fd, void* data, std::size_t size, std::size_t& got);

// The first `size` bytes of a regular file (fewer when it is shorter), the
// number returned. Raises InOutError as OpenForReading does.
std::size_t ReadFilePrefix(const std::string& path, void* data, std::size_t size);

// Writes all of `size` bytes (to a descriptor owned or not, such as standard
// output). Returns 0 or the errno of a failed write.
int WriteAll(int fd, const void* data, std::size_t size);

// An existing file opened for writing without truncating it: a FIFO only when
// something reads it (no open can hang), a folder never. `error` is the open's
// errno (ENOENT: there is no such file); a FIFO without a reader or a socket
// raises InOutError with a text naming the file.
struct OutTarget {
    Fd fd;
    struct stat st {};
    int error = 0;
};
OutTarget OpenExistingForWriting(const std::string& path);

// Creates `path` as a new file, never opening one that exists (EEXIST), with
// the rights 0666 less the process's mask as the kernel applies it. Returns 0
// or the errno.
int CreateNewFile(const std::string& path, Fd& fd);

// Creates a new file in `folder` (empty or ending with '/') under a name of
// its own starting with `prefix`, as CreateNewFile does. Sets `name`; raises
// InOutError.
Fd CreateUniqueFile(const std::string& folder, const std::string& prefix, std::string& name);

// Tries names `folder` + `prefix` + eight random letters until `make` gives
// anything but EEXIST for one. Gives the name made; raises InOutError.
std::string MakeUniqueName(const std::string& folder, const std::string& prefix,
                           const std::function<int(const std::string&)>& make);

// Opens a new file that has no name yet in `folder` (empty or ending with
// '/'), with the rights CreateNewFile gives: it vanishes with its descriptor
// unless NameUnnamedFile links it in, so no end of the process leaves it.
// Returns 0 or the errno; EOPNOTSUPP, EISDIR or EINVAL where the file system
// cannot make such files.
int CreateUnnamedFile(const std::string& folder, Fd& fd);
// Gives the file of CreateUnnamedFile the name `path`, never replacing one
// (EEXIST). Returns 0 or the errno.
int NameUnnamedFile(const Fd& fd, const std::string& path);

// Which file a name leads to (through links): device and inode. None when
// the name leads to nothing.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> IdentityOf(const std::string& path);

// Whether both names lead to the same existing file, whatever they are
// called: links, "./", hard links.
bool SameFile(const std::string& a, const std::string& b);

} // namespace tph
