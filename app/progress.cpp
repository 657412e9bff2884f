/*
 * Draws a progress line on standard error from a thread of its own. Callers only count with
 * FileDone or write with Print, while Tick redraws at intervals until the destructor ends it. One
 * mutex guards the count, the ending flag, the drawn width and the terminal line itself, so text
 * and line cannot mix.
 */
#include "progress.h"

#include "stop_signals.h"

#include <cstdio>
#include <unistd.h>

namespace {

std::string Clock(double seconds)
{
    // Rounded before it is split, so 3599.6 seconds become "1:00:00" and not "59:60".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

std::string ProgressText(std::size_t done, std::size_t total, double seconds, const char* unit)
{
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " " + unit;
    // Without a finished file or elapsed time there is no rate to divide by, and the text stops at
    // the count.
    if (done == 0 || seconds <= 0)
        return text;
    // 37 of 200 in 3 seconds is 12.3 a second, and the other 163 take 13 seconds. done must not
    // exceed total, as their difference is unsigned.
    const double rate = done / seconds;
    char r[32];
    std::snprintf(r, sizeof r, rate < 10 ? "%.2f" : "%.1f", rate);
    return text + ", " + r + " " + unit + "/s, " + Clock((total - done) / rate) + " left";
}

bool ProgressShown(bool quiet) { return !quiet && ::isatty(STDERR_FILENO) == 1; }

Progress::Progress(const char* program, std::size_t total, bool show, const char* unit)
    : program_(program), total_(total), unit_(unit), show_(show)
{
    if (show_)
        ticker_ = std::thread([this] { Tick(); });
}

Progress::~Progress()
{
    // No thread was started if the line is not shown.
    if (!ticker_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so that Tick cannot miss it between testing and waiting. The lock is
        // released before join(), since Tick needs it to return.
        ending_ = true;
        Erase();
    }
    wake_.notify_one();
    ticker_.join();
}

void Progress::FileDone()
{
    // The ticker shows it: a fast job does not flood the terminal.
    const std::lock_guard lock(mutex_);
    ++done_;
}

void Progress::Print(const std::string& text)
{
    if (text.empty())
        return;
    const std::lock_guard lock(mutex_);
    // Remembered because Erase clears drawn_; a line not yet on screen is not brought up early.
    // The text should end in a line break, or the redraw's carriage return writes over it.
    const bool wasDrawn = drawn_ != 0;
    Erase();
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (wasDrawn)
        Draw();
}

void Progress::Tick()
{
    // Held except during the waits, which is when FileDone and Print get their turn.
    std::unique_lock lock(mutex_);
    // The first look after a second: a short job shows nothing.
    if (wake_.wait_until(lock, start_ + std::chrono::seconds(1), [this] { return ending_; }))
        return;
    while (!ending_) {
        Draw();
        wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return ending_; });
    }
}

void Progress::Draw()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = std::string(program_) + ": " + ProgressText(done_, total_, seconds, unit_);
    // Measured before padding: a 37-character line after one of 40 gets three spaces, yet drawn_
    // becomes 37.
    const std::size_t width = line.size();
    if (width < drawn_)
        line.append(drawn_ - width, ' '); // over what the longer line left
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawn_ = width;
    StopSignals::LineOpen(true);
}

void Progress::Erase()
{
    if (!drawn_)
        return;
    // Spaces cover the old line, and the second carriage return puts the next output at the left
    // edge.
    std::fprintf(stderr, "\r%s\r", std::string(drawn_, ' ').c_str());
    std::fflush(stderr);
    drawn_ = 0;
    StopSignals::LineOpen(false);
}
