// Helpers shared by the fuzz targets: a private scratch folder and small file
// operations that report failure by aborting, since a broken harness must not
// pass for a clean run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz harness: %s\n", what);
    std::abort();
}

inline void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

// One folder per process, made on first use; memory-backed when possible so a
// run is not slowed by the disk. Removed when the run ends normally; a crash
// leaves it for inspection.
inline const std::string& ScratchDir()
{
    static const std::string dir = [] {
        struct stat st;
        std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0
                               ? "/dev/shm"
                               : "/tmp";
        std::string templ = base + "/tph-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data()))
            Fail("cannot make a scratch folder");
        // A copy that outlives every static destructor, for the exit handler.
        static const std::string* const forExit = new std::string(templ);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*forExit, ec);
        });
        return templ;
    }();
    return dir;
}

inline void WriteFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr, "cannot create a scratch file");
    Check(size == 0 || std::fwrite(data, 1, size, f) == size, "cannot write a scratch file");
    Check(std::fclose(f) == 0, "cannot close a scratch file");
}

} // namespace fuzz
