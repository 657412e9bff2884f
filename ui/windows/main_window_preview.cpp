// The "Sample Preview" player's buttons: render into a temporary WAVE file in
// the working directory, play it to its end, park the player on "EMPTY.WAV"
// and delete the temporary file.
#include "windows/main_window.h"

#include "dialogs/error_box.h"
#include "core/errors.h"
#include "dialogs/file_error.h"
#include "formats/sample_writers.h"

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
        player->SetFileName(TempFile);
        player->Open();
        player->Play();
        while (player->Mode() == mpPlaying)
            std::this_thread::sleep_for(kPollInterval);
        player->SetFileName(p.WorkDir + "EMPTY.WAV");
        player->Open();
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
