// An output file that appears under its name only when it is complete.
#pragma once

#include "files/posix_file.h"

#include <cstddef>
#include <string>

namespace tph {

// Writes go to a temporary file beside the target, which Commit renames over
// the target; a file never committed is removed, so a failed save neither
// leaves a partial file nor destroys the one it was to replace.
// Standard output (the name "-") and an existing device or pipe are written
// straight through; a pipe that nothing reads, a socket or a folder is an
// error at once, before anything is written.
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
    std::string temp_;
    Fd fd_;
    bool toStdout_ = false;
    bool direct_ = false; // an existing device or pipe, written in place
};

} // namespace tph
