// The "Sample Preview" player: a wave-audio device with Play and Stop buttons,
// playing WAVE files through SDL's audio output.
#pragma once

#include "core/errors.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class QPushButton;
class QTimer;

enum TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

// Any failure of the wave-audio device: a file it cannot open or read, no
// sound output, a command without an open device. what() is the text shown.
class EMCIDeviceError : public tph::RuntimeError {
public:
    using tph::RuntimeError::RuntimeError;
};

class MediaPlayer : public QWidget {
    Q_OBJECT

public:
    explicit MediaPlayer(QWidget* parent = nullptr);
    ~MediaPlayer() override;

    void SetFileName(const std::string& name) { fileName_ = name; }
    const std::string& FileName() const { return fileName_; }

    // Opens the device on FileName, closing the one already open first.
    // Raises EMCIDeviceError (nothing is open then).
    void Open();
    // Starts the open file from its beginning and returns at once; the sound
    // goes on in the audio thread. Raises EMCIDeviceError with no open device.
    void Play();
    // mpPlaying until the output has consumed the whole sound. Raises
    // EMCIDeviceError when the output stops taking data in the middle of it.
    TMPModes Mode();
    // Raises EMCIDeviceError with no open device.
    void Stop();
    void Close();

    bool IsOpen() const;

    // Lets go of the outputs that stalled once their close has returned,
    // waiting up to `wait` for those still closing; true when none is left.
    // A player's end waits like this for a bounded time only, so an output
    // that stays frozen cannot hold up the program's end.
    static bool ReleaseStalledOutputs(std::chrono::milliseconds wait);
    // The file the device is open on; empty when none is.
    const std::string& OpenFileName() const { return openName_; }

    // What a press of the button does: Click, then the button's own action
    // unless a handler cleared DoDefault. Errors go to the standard error box.
    void Press(TMPBtnType button);
    QPushButton* Button(TMPBtnType button) const;

    Q_SIGNAL void Click(TMPBtnType Button, bool& DoDefault);

private:
    struct Device;

    std::string fileName_;
    std::string openName_;
    std::unique_ptr<Device> dev_;
    QTimer* releaseTimer_ = nullptr; // runs while a stalled output is closing
    QPushButton* playButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
};
