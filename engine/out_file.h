// An output file that appears under its name only when it is complete.
#pragma once

#include <cstddef>
#include <string>

namespace tph {

// Writes go to a temporary file beside the target, which Commit renames over
// the target; a file never committed is removed, so a failed save neither
// leaves a partial file nor destroys the one it was to replace.
// Standard output (the name "-") and an existing device or pipe are written
// straight through.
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
    int fd_ = -1;
    bool toStdout_ = false;
    bool direct_ = false; // an existing device or pipe, written in place
};

// Reads up to `size` bytes from the start of a regular file opened for
// reading only; returns how many were there. Raises InOutError when it cannot
// be read ("File access denied" for a folder, device or pipe).
std::size_t ReadFilePrefix(const std::string& path, void* data, std::size_t size);

} // namespace tph
