// Files for tests: a folder of the test's own, whole files read and written
// in one call, and the little-endian numbers in them.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tph::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder named after the running test (and the process, so parallel
// runs never share one), removed with all it holds when the test ends. It is
// given its permissions back first: a test may leave it read-only.
class TempDir {
public:
    explicit TempDir(std::string_view prefix)
        : path_(std::filesystem::temp_directory_path() /
                (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(path_); // what a killed run left behind
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::string string() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The number at `at`; past the end of the bytes it throws.
inline std::uint16_t Le16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

inline std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// Replaces the file, making the folders it needs; a file the test meant to
// set up but could not fails the test rather than the check after it.
inline void WriteBytes(const std::string& path, const void* data, std::size_t size)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    f.close();
    if (!f)
        ADD_FAILURE() << "cannot write " << path;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    WriteBytes(path, bytes.data(), bytes.size());
}

inline void WriteText(const std::string& path, std::string_view text)
{
    WriteBytes(path, text.data(), text.size());
}

// A file-size limit for this process, so that a write fails part-way as on a
// full disk (SIGXFSZ ignored: the write reports EFBIG instead of killing the
// test). The limit and the signal's handling are put back on destruction,
// whatever the test did in between.
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction_);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Set(rlim_t bytes)
    {
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    struct sigaction previousAction_ {};
    rlimit saved_{};
};

} // namespace tph::test
