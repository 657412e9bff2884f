/*
 * Checks reading and replacing of small files when the path names a regular file, a link, nothing
 * at all, or something that is no file. Each test works in its own temporary folder. ReadKeptFile
 * and NotAKeptFile report trouble as text, while WriteKeptFile throws InOutError with the same
 * text.
 */
#include "core/errors.h"
#include "files/kept_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tph;
namespace fs = std::filesystem;

namespace {

class KeptFile : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    test::TempDir dir_{"kept-file"};
};

TEST_F(KeptFile, ARegularFileIsReadAndReplacedWholeAlsoThroughALink)
{
    const test::Bytes first{1, 2, 3, 4, 5};
    WriteKeptFile(Path("kept"), first, "kept");
    // The second argument caps the bytes read: 3 of the 5 come back, and the cut is not reported
    // as a problem.
    KeptBytes k = ReadKeptFile(Path("kept"), 3, "kept");
    EXPECT_TRUE(k.found);
    EXPECT_EQ(k.problem, "");
    EXPECT_EQ(k.bytes, (test::Bytes{1, 2, 3}));

    fs::create_directories(Path("real"));
    test::WriteBytes(Path("real/target"), first);
    fs::create_symlink(Path("real/target"), Path("link"));
    WriteKeptFile(Path("link"), {9}, "link");
    // The link must stay a link with the new bytes in its target; renaming a new file over the
    // link itself would break this.
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_EQ(test::ReadBytes(Path("real/target")), test::Bytes{9});
    EXPECT_EQ(ReadKeptFile(Path("link"), 10, "link").bytes, test::Bytes{9});
    // Nothing of the replacing is left beside either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);

    // A missing file is an ordinary case: found is false and there is no problem text.
    k = ReadKeptFile(Path("missing"), 10, "missing");
    EXPECT_FALSE(k.found);
    EXPECT_EQ(k.problem, "");
    EXPECT_EQ(NotAKeptFile(Path("missing"), "missing"), "");
}

TEST_F(KeptFile, WhatIsNoFileIsNeitherWaitedOnNorReplaced)
{
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // the test here.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_directories(Path("folder"));
    fs::create_symlink(Path("fifo"), Path("link-to-fifo"));
    struct Case {
        std::string name;
        const char* kind;
    };
    std::vector<Case> cases = {{"fifo", "a pipe (FIFO)"}, {"folder", "a folder"}, {"link-to-fifo", "a pipe (FIFO)"}};
    const std::string socketPath = Path("sock");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sun_path is short, and the strict comparison keeps room for the closing zero. With a long
    // temporary path the socket case is left out.
    if (socketPath.size() < sizeof addr.sun_path) {
        socketPath.copy(addr.sun_path, socketPath.size());
        ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        cases.push_back({"sock", "a socket"});
    }
    if (::geteuid() == 0) { // a device node as /dev/null is; only root may make one
        ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        fs::create_symlink(Path("null"), Path("link-to-null"));
        cases.push_back({"null", "a device"});
        cases.push_back({"link-to-null", "a device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // symlink_status looks at the link itself, so for link-to-fifo the type to keep is the
        // link's, not the pipe's.
        const auto before = fs::symlink_status(Path(c.name)).type();
        const std::string why = c.name + " is " + c.kind + ", not a file";
        EXPECT_EQ(NotAKeptFile(Path(c.name), c.name), why);
        const KeptBytes k = ReadKeptFile(Path(c.name), 10, c.name);
        // found is true although nothing was read, which tells this case from a missing file.
        EXPECT_TRUE(k.found);
        EXPECT_EQ(k.problem, why);
        EXPECT_TRUE(k.bytes.empty());
        try {
            WriteKeptFile(Path(c.name), {1, 2}, c.name);
            ADD_FAILURE() << "written";
        } catch (const InOutError& e) {
            EXPECT_EQ(std::string(e.what()), why);
        }
        EXPECT_EQ(fs::symlink_status(Path(c.name)).type(), before);
    }
    ::close(s);
}

} // namespace
