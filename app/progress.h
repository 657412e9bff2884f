// The progress line of a long job on a terminal: files done, rate and time
// left, rewritten in place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

// "37/200 files, 12.3 files/s, 0:13 left": what the line says after
// `seconds` with `done` of `total` files written.
std::string ProgressText(std::size_t done, std::size_t total, double seconds, const char* unit = "files");

class Progress {
public:
    // Nothing is shown unless `show`, nor before the job has run for a
    // second; from then on the line is redrawn four times a second.
    // `unit` names what is counted: "files", or the "zones" of one file.
    Progress(const char* program, std::size_t total, bool show, const char* unit = "files");
    ~Progress(); // takes the line away
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void FileDone();
    // Writes `text` to standard error under the line, never into it.
    void Print(const std::string& text);

private:
    void Tick();
    void Draw();  // with mutex_ held
    void Erase(); // with mutex_ held

    const char* program_;
    std::size_t total_, done_ = 0;
    const char* unit_;
    bool show_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::size_t drawn_ = 0; // the width of the line on screen; 0: none
    bool ending_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread ticker_;
};

// Whether standard error is a terminal that can show the line.
bool ProgressShown(bool quiet);
