/*
 * Keeps the editor's state in one file between runs. Save encodes the state and writes it;
 * ReopenClick reads the file, decodes and checks it, and only then hands it to the editor. Both
 * reach the file through OpenOwnPlace with the same folder and name. They report trouble
 * differently: Save prints folder and write errors to stderr, while ReopenClick throws and leaves
 * the message to its caller.
 */
#include "desktop/last_session.h"

#include "desktop/own_place.h"
#include "dialogs/error_box.h"
#include "edit/control_binding.h"
#include "files/kept_file.h"
#include "files/session_file.h"
#include "core/errors.h"
#include "model/instrument_editor.h"

#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

#include <cstdio>
#include <stdexcept>

using namespace tph;

LastSession::LastSession(InstrumentEditor& editor, QMenu* fileMenu, QAction* before)
    : QObject(fileMenu), editor_(editor)
{
    reopen_ = new QAction(QStringLiteral("Reopen &Last Session"), fileMenu);
    reopen_->setObjectName(QStringLiteral("ReopenLastSession1"));
    fileMenu->insertAction(before, reopen_);
    // ReopenClick reports by throwing, and Qt does not support exceptions passing through a
    // signal, so Guarded stands between them.
    connect(reopen_, &QAction::triggered, this, [this] { Guarded([this] { ReopenClick(); }); });
}

QString LastSession::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/last-session.tss");
}

namespace {

// Must stay the same as the last part of FilePath(): that path gives the folder and the text of
// messages, this name the file opened in it.
const char* const kFileName = "last-session.tss";
// A session is 35744 bytes: reading a little more tells a longer file.
constexpr std::size_t kReadLimit = 1 << 16;

} // namespace

void LastSession::Save()
{
    const QString path = FilePath();
    // In the locale's encoding because it is printed to stderr; ReopenClick uses UTF-8 for its
    // messages.
    const std::string shown = path.toLocal8Bit().toStdString();
    const OwnFolder folder = OpenOwnPlace(QStandardPaths::GenericConfigLocation, QFileInfo(path).absolutePath());
    // The program is ending: a box would come too late to help.
    if (!folder.ok()) {
        std::fprintf(stderr, "tessaphon: the session could not be kept in %s: %s\n", shown.c_str(),
                     folder.problem.c_str());
        return;
    }
    try {
        WriteKeptFile(folder.Reach(kFileName), EncodeSession(editor_.State()), shown);
    } catch (const InOutError& e) {
        std::fprintf(stderr, "tessaphon: the session could not be kept in %s: %s\n", shown.c_str(), e.what());
    }
}

void LastSession::ReopenClick()
{
    const QString path = FilePath();
    const std::string shown = path.toStdString();
    const OwnFolder folder = OpenOwnPlace(QStandardPaths::GenericConfigLocation, QFileInfo(path).absolutePath());
    if (!folder.ok())
        throw std::runtime_error("The last session cannot be read: " + folder.problem + ".");
    const KeptBytes kept = ReadKeptFile(folder.Reach(kFileName), kReadLimit, shown);
    // Tested before the problem text, so that a first run hears that nothing has been kept yet
    // rather than that reading failed.
    if (!kept.found)
        throw std::runtime_error("There is no last session yet: it is kept when Tessaphon ends.");
    if (!kept.problem.empty())
        throw std::runtime_error("The last session cannot be read: " + kept.problem + ".");
    std::string why;
    // On failure `why` holds the end of the sentence built below, after "is".
    const auto state = DecodeSession(kept.bytes, why);
    if (!state)
        throw std::runtime_error("The last session cannot be read: " + shown + " is " + why + ".");
    // Values the window cannot show are refused as an opened instrument's
    // are, before anything changes.
    CheckControlsTake(state->Instrument);
    editor_.Replace(*state, "Reopen Last Session");
}
