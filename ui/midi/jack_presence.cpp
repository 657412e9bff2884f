#include "midi/jack_presence.h"

#include <jack/jack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

bool JackServerMayRun()
{
    // JACK 2 (1.9.x) listens on /dev/shm/jack_NAME_UID_0; its version string
    // is a constant, asked without starting anything.
    const char* version = jack_get_version_string();
    if (!version || std::strncmp(version, "1.9.", 4) != 0)
        return true;
    const char* named = std::getenv("JACK_DEFAULT_SERVER");
    const std::string server = named && *named ? named : "default";
    const std::string socket = "/dev/shm/jack_" + server + "_" + std::to_string(::getuid()) + "_0";
    struct stat st;
    return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}
