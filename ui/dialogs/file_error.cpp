/*
 * Builds the text under an error message from the path and the error's actual type; an error of
 * another type gets no reason line.
 */
#include "dialogs/file_error.h"

#include <filesystem>

std::string AboutFile(const std::string& path, const std::exception& error)
{
    const std::filesystem::path p(path);
    std::string folder = p.parent_path().string();
    // A bare name such as "bell.tph" has no parent path, so the current folder is named.
    if (folder.empty())
        folder = std::filesystem::current_path().string();
    std::string text = "File: " + p.filename().string() + "\nFolder: " + folder;
    if (const auto* io = dynamic_cast<const tph::InOutError*>(&error)) {
        if (!io->reason().empty())
            text += "\nReason: " + io->reason();
    } else if (dynamic_cast<const tph::FloatError*>(&error)) {
        text += "\nReason: the values of the instrument cannot be computed";
    }
    return text;
}
