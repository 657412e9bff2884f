/*
 * Decides whether a save may go on by comparing the file now at the path with the ones the window
 * holds. OwnFileOf records a file's identity and change time, MayReplace takes a fresh record and
 * compares, and Ask puts the question only when a file could be lost.
 */
#include "dialogs/replace_question.h"

#include "dialogs/error_box.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace {

ReplaceQuestionHook& Hook()
{
    static ReplaceQuestionHook hook;
    return hook;
}

bool Ask(QWidget* parent, const std::string& text, const std::string& informative)
{
    if (Hook())
        return Hook()(text, informative);
    ModalLoop loop;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tessaphon"), QFile::decodeName(text.c_str()),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QFile::decodeName(informative.c_str()));
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    // Cancel is the default, so pressing Enter does not replace the file, and closing the box
    // without choosing counts as a no.
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    box.exec();
    return box.clickedButton() == replace;
}

} // namespace

std::optional<OwnFile> OwnFileOf(const std::string& path)
{
    // O_PATH does not open the file for reading, so a pipe cannot block here and no read
    // permission on the file is needed.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Owned before fstat runs, so the early return closes the descriptor too; later it closes with
    // the last copy of the OwnFile.
    auto held = std::shared_ptr<const int>(new int(fd), [](const int* p) {
        ::close(*p);
        delete p;
    });
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    // The change time also moves when permissions or links change, so the question can come up
    // although the contents are the same.
    return OwnFile{tph::FileId{st.st_dev, st.st_ino}, st.st_ctim, S_ISREG(st.st_mode), std::move(held)};
}

ReplaceQuestionHook SetReplaceQuestionHook(ReplaceQuestionHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

bool MayReplace(QWidget* parent, const std::string& path, const std::optional<OwnFile>& own,
                const std::optional<OwnFile>& openInstrument)
{
    const std::optional<OwnFile> there = OwnFileOf(path);
    // A device or pipe is written in place, and a folder refuses the save
    // with its own error: neither loses a file.
    if (!there || !there->regular)
        return true;
    // Nanoseconds are compared as well, to notice a write by someone else within the same second.
    if (own && own->id == there->id && own->changed.tv_sec == there->changed.tv_sec &&
        own->changed.tv_nsec == there->changed.tv_nsec)
        return true;
    const std::filesystem::path p(path);
    std::string informative = "It is in the folder " + p.parent_path().string() + ".";
    // Only the identity counts here: the open instrument is recognised through another name or
    // link, and even if it has changed since.
    if (openInstrument && openInstrument->id == there->id)
        informative = "It is the instrument file that is open, in the folder " + p.parent_path().string() +
                      ". The sample would take its place.";
    return Ask(parent, p.filename().string() + " already exists. Replace it?", informative);
}
