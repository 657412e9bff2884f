// The question before a save replaces a file that is already there, and the
// identity of files by which "the same file" is told.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

// A file as it was when the window last opened or wrote it. Device and inode
// tell which file it is, whatever name reaches it; the change time tells
// whether someone else has written it since. The file is held (not open for
// reading or writing), so that its inode cannot pass to another file.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec changed{};
    bool regular = false;
    std::shared_ptr<const int> held;
};

// The file `path` names (links followed), or nothing when there is none.
std::optional<FileId> IdOf(const std::string& path);
bool SameFile(const FileId& a, const FileId& b);

// Answers the question instead of a message box: gets the main and the
// informative text, returns true to replace. Returns the hook in place.
using ReplaceQuestionHook = std::function<bool(const std::string& text, const std::string& informative)>;
ReplaceQuestionHook SetReplaceQuestionHook(ReplaceQuestionHook hook);

// True when a save to `path` may go on: nothing is there, it is `own`
// unchanged (the file this command is saving again), or the user agrees to
// replace it. A file that is `openInstrument` is named as such.
bool MayReplace(QWidget* parent, const std::string& path, const std::optional<FileId>& own,
                const std::optional<FileId>& openInstrument = std::nullopt);
