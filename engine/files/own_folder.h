// The program's own folders (its cache, its configuration, the dragged
// samples): made for the user alone, and entered only through descriptors,
// so that no link, planted or stale, can lead a write or a clean-up out of
// them.
#pragma once

#include "files/posix_file.h"

#include <ctime>
#include <string>

namespace tph {

struct OwnFolder {
    Fd fd;               // open only when the folder passed its checks
    std::string path;    // its name, for messages and for other programs
    std::string problem; // why it was refused: "<path> is a link", ...

    bool ok() const { return fd.valid(); }
    // A name that reaches `name` inside through the open descriptor, for
    // code that takes names: what is checked is what is used.
    std::string Reach(const std::string& name) const;
};

// Opens the user's folder `base` (made 0700 where missing; links there are
// the user's own choice) and below it each folder of `inside`, such as
// "Tessaphon/Tessaphon/drag", one step at a time: each made 0700 where
// missing, and refused unless it is a real folder (no link) of the user's,
// whose rights are then narrowed to the user's alone.
OwnFolder OpenOwnFolder(const std::string& base, const std::string& inside);

// A new folder `prefix` + six letters inside `folder`, made 0700 and open.
// Raises InOutError.
OwnFolder MakeUniqueFolder(const OwnFolder& folder, const std::string& prefix);

// Removes the folder `name` inside the open folder `parent`, with the
// folders and regular files in it. Anything else (a link, a pipe, a
// device, what another user owns) stays, and so do the folders that hold
// it; no link is ever followed. Returns whether the folder went.
bool RemoveFolderAt(int parent, const std::string& name);

// Removes, as RemoveFolderAt does, the folders in `folder` whose names
// start with `prefix` and that were last changed at `before` or earlier.
void RemoveOldFolders(const OwnFolder& folder, const std::string& prefix, std::time_t before);

} // namespace tph
