// Where the preview keeps its sound files when the configuration file is
// new: the program's own folder where that works (a build tree), a folder of
// the user's otherwise (an installed program, whose folder is not its user's).
#pragma once

#include <string>

namespace tph {

// Each ends with '/'.
struct PreviewFolders {
    std::string program; // the running program's folder
    std::string user;    // the user's own, e.g. under the XDG cache
    std::string data;    // the installed data, which holds EMPTY.WAV
};

// The parking file every working folder must hold.
inline constexpr const char* kEmptyWavName = "EMPTY.WAV";

// The folder a new configuration file names: the program's folder when it can
// be written and holds EMPTY.WAV, the user's folder otherwise. Changes nothing.
std::string ChooseWorkDir(const PreviewFolders& folders);

// Makes the user's folder (0700; refused when it is a link or someone else's)
// and gives it EMPTY.WAV from the installed data when it has none. Raises
// InOutError.
void ProvideUserWorkDir(const PreviewFolders& folders);

} // namespace tph
