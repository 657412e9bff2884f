// The "Sample Preview" player's buttons: render into a temporary WAVE file in
// the working directory, play it to its end, park the player on "EMPTY.WAV"
// and delete the temporary file — also when playing or parking fails, so no
// preview leaves it behind.
#pragma once

#include "audio/media_player.h"

#include <QObject>

#include <string>

struct Program;

// Removes the preview's temporary file from the working folder `workDir`, a
// regular file only; what a preview that failed midway left.
void RemoveTempFile(const std::string& workDir);

class SamplePreview : public QObject {
    Q_OBJECT
public:
    // Answers the player's buttons from now on.
    SamplePreview(Program& prog, MediaPlayer* player);

    void Click(TMPBtnType button, bool& doDefault);

private:
    Program& prog_;
    MediaPlayer* player_;
};
