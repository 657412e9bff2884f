// The "Sample Preview" player's buttons: render into a temporary WAVE file in
// the working directory, play it to its end, park the player on "EMPTY.WAV"
// and delete the temporary file — also when playing or parking fails, so no
// preview leaves it behind.
#include "windows/main_window.h"

#include "dialogs/error_box.h"
#include "core/errors.h"
#include "dialogs/file_error.h"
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

void MainWindow::MediaPlayer1Click(TMPBtnType Button, bool& DoDefault)
{
    (void)DoDefault; // the player's own action always follows
    Program& p = prog();
    MediaPlayer* player = MediaPlayer1();
    const std::string TempFile = p.WorkDir + "~~TEMP.WAV";

    switch (Button) {
    case btPlay: {
        HourGlass hourGlass;
        OnFile(TempFile,
               [&] { tph::WriteWaveFile(TempFile, p.Editor.Instrument(), p.Editor.Table(1), p.Editor.Table(2), p.Rendering); });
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
