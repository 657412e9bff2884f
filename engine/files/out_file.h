// An output file that appears under its name only when it is complete.
#pragma once

#include "files/posix_file.h"

#include <cstddef>
#include <string>

namespace tph {

// Writes go to a file that has no name yet, in the target's folder; Commit
// links it in under the target's name (through a temporary name and a
// rename when it replaces a file), so a failed save neither leaves a partial
// file nor destroys the one it was to replace, and even a killed process
// leaves nothing. Where the file system has no unnamed files (or the
// environment sets TESSAPHON_NAMED_TEMPORARIES, for tests), the data goes to
// a named temporary beside the target, removed when it is never committed.
// Standard output (the name "-") and an existing device or pipe are written
// straight through; a pipe that nothing reads, a socket or a folder is an
// error at once, before anything is written. A pipe whose reader has gone
// raises "nothing is reading from PATH any more" (code EPIPE), provided
// SIGPIPE does not end the process first.
class OutFile {
public:
    explicit OutFile(const std::string& path); // raises InOutError
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    void Write(const void* data, std::size_t size); // raises InOutError
    void Commit();                                   // raises InOutError

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string temp_; // the named temporary, while there is one
    Fd fd_;
    bool toStdout_ = false;
    bool direct_ = false;   // an existing device or pipe, written in place
    bool unnamed_ = false;  // the data is in a file without a name
    bool replaces_ = false; // a file is there to be replaced
};

// The start of every temporary name this process gives: ".tph-PID-".
std::string TemporaryPrefix();
// The folder (empty or ending with '/') where OutFile puts `path`'s data
// before it is complete: that of the file a link leads to.
std::string TemporaryFolderFor(const std::string& path);
// Removes the named temporaries of this process in `folder`, regular files
// only; for a process that is stopped while it writes.
void RemoveOwnTemporaries(const std::string& folder);

} // namespace tph
