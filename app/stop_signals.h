// SIGINT, SIGTERM and SIGHUP end tessaphon-render cleanly: what is being
// written is removed, the files already written stay, and the exit status
// is 128 + the signal's number.
#pragma once

#include <string>
#include <vector>

class StopSignals {
public:
    // Call first in main, before any other thread: they all inherit the
    // blocked signals, and one thread of its own waits for them.
    static void Start(const char* program);
    // The folders whose named temporaries of this process a stop removes.
    static void Watch(std::vector<std::string> folders);
    // Folders the run may make (an SFZ file's samples): a stop removes its
    // temporaries there and then the folder, if that leaves it empty.
    static void WatchMade(std::vector<std::string> folders);
    // A progress line is on the terminal: a stop's message starts below it.
    static void LineOpen(bool open);
};
