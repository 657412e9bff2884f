#include "windows/sample_preview.h"

#include "dialogs/error_box.h"
#include "core/errors.h"
#include "dialogs/file_error.h"
#include "edit/program.h"
#include "formats/sample_writers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

// The sound plays in the audio thread; this thread only looks in on it, and
// handles no window messages meanwhile.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

void DeleteTempFile(const std::string& TempFile)
{
    if (::unlink(TempFile.c_str()) != 0)
        tph::ThrowIoFromErrno(errno);
}

} // namespace

void RemoveTempFile(const std::string& workDir)
{
    // Only a file of the preview's own kind: never a folder or a device
    // someone put under that name.
    const std::string temp = workDir + "~~TEMP.WAV";
    struct stat st {};
    if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(temp.c_str());
}

SamplePreview::SamplePreview(Program& prog, MediaPlayer* player) : QObject(player), prog_(prog), player_(player)
{
    connect(player, &MediaPlayer::Click, this,
            [this](TMPBtnType button, bool& doDefault) { Guarded([&] { Click(button, doDefault); }); },
            Qt::DirectConnection);
}

void SamplePreview::Click(TMPBtnType Button, bool& DoDefault)
{
    (void)DoDefault; // the player's own action always follows
    Program& p = prog_;
    MediaPlayer* player = player_;
    const std::string TempFile = p.WorkDir + "~~TEMP.WAV";

    switch (Button) {
    case btPlay: {
        HourGlass hourGlass;
        OnFile(TempFile, [&] {
            tph::WriteWaveFile(TempFile, p.Editor.Instrument(), p.Editor.Table(1), p.Editor.Table(2), p.Rendering);
        });
        try {
            player->SetFileName(TempFile);
            player->Open();
            player->Play();
            while (player->Mode() == mpPlaying)
                std::this_thread::sleep_for(kPollInterval);
            player->SetFileName(p.WorkDir + "EMPTY.WAV");
            player->Open();
        } catch (...) {
            RemoveTempFile(p.WorkDir);
            throw;
        }
        OnFile(TempFile, [&] { DeleteTempFile(TempFile); });
        break;
    }
    case btStop:
        // No hourglass was shown for this button, so the cursor is the default.
        player->Stop();
        player->SetFileName(p.WorkDir + "EMPTY.WAV");
        player->Open();
        OnFile(TempFile, [&] { DeleteTempFile(TempFile); });
        break;
    default:
        break;
    }
}
