// The one-line configuration file that names the working directory.
#pragma once

#include <cstddef>
#include <string>

namespace tph {

// The longest first line taken; a longer one is cut there.
constexpr std::size_t ConfigLineLimit = 4096;

// Returns the first line of cfgPath: everything up to the first CR, Ctrl-Z or
// the end (a LF is kept as part of the text). A file that does not exist is
// created holding programDir with no line end, and then read. Raises
// InOutError when the file cannot be created or read; the caller then works
// with an empty working directory.
std::string ReadConfig(const std::string& cfgPath, const std::string& programDir);

// The folder of the running program, with its trailing '/'; empty when it
// cannot be found.
std::string ProgramDir();

} // namespace tph
