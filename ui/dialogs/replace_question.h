// The question before a save replaces a file that is already there, and the
// files a command owns, by which "saving again onto the same file" is told.
#pragma once

#include "files/posix_file.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

// A file as the window last opened or wrote it: which file it is, whatever
// name reaches it, and when it last changed, which tells whether someone else
// has written it since. The file is held (not open for reading or writing),
// so that its inode cannot pass to another file meanwhile.
struct OwnFile {
    tph::FileId id;
    timespec changed{};
    bool regular = false;
    std::shared_ptr<const int> held;
};

// The file `path` names (links followed), or nothing when there is none.
std::optional<OwnFile> OwnFileOf(const std::string& path);

// Answers the question instead of a message box: gets the main and the
// informative text, returns true to replace. Returns the hook in place.
using ReplaceQuestionHook = std::function<bool(const std::string& text, const std::string& informative)>;
ReplaceQuestionHook SetReplaceQuestionHook(ReplaceQuestionHook hook);

// True when a save to `path` may go on: nothing is there, it is `own`
// unchanged (the file this command is saving again), or the user agrees to
// replace it. A file that is `openInstrument` is named as such.
bool MayReplace(QWidget* parent, const std::string& path, const std::optional<OwnFile>& own,
                const std::optional<OwnFile>& openInstrument = std::nullopt);
