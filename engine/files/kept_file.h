// The files the program keeps for itself (the last session, the settings):
// read and replaced only when they are regular files. A device, pipe,
// socket or folder in their place is never opened for writing, replaced or
// waited on; a link to a regular file is followed, and that file replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tph {

// Why `path` cannot be a kept file, in words naming it as `shown`: "<shown>
// is a pipe (FIFO), not a file"; empty when it leads to a regular file or
// to nothing.
std::string NotAKeptFile(const std::string& path, const std::string& shown);

struct KeptBytes {
    std::vector<std::uint8_t> bytes;
    bool found = false;  // something is there under that name
    std::string problem; // why it was not read; empty when read or not found
};

// At most `limit` bytes of the file, never blocking on what is no file.
KeptBytes ReadKeptFile(const std::string& path, std::size_t limit, const std::string& shown);

// Replaces the file whole (see OutFile). Raises InOutError, whose text names
// `shown` when the name leads to no regular file.
void WriteKeptFile(const std::string& path, const std::vector<std::uint8_t>& bytes, const std::string& shown);

} // namespace tph
