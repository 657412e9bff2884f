// The preview's candidate working folders on this desktop.
#pragma once

#include "files/preview_folder.h"

namespace tph {

// The program's folder, the user's cache folder for previews and the data
// installed beside the program (<prefix>/share/tessaphon/).
PreviewFolders PreviewFoldersHere();

// The working folder for a configuration file at `cfgPath`: the one it names,
// or the one it is created with. When that is the user's folder it is made
// ready. Raises what ReadConfig raises.
std::string ReadWorkDir(const std::string& cfgPath);

} // namespace tph
