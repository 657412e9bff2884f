/*
 * Exercises the file helpers on real files, links, FIFOs, sockets and devices inside the fixture's
 * temporary folder. Results are mostly checked from outside, with fcntl, fstat, directory listings
 * and the bytes read back, so a helper's own report is not the only evidence. The tests go from
 * reading, through opening and creating targets, to OutFile, whose output is either committed or
 * dropped. Several change state that belongs to the whole process, namely the umask, an
 * environment variable and the SIGPIPE action, so they must not run side by side in threads.
 */
#include "core/errors.h"
#include "files/out_file.h"
#include "files/posix_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so dir_ is constructed afresh and no test
// depends on files another one made.
class PosixFile : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // A listening Unix socket at `path`; -1 when the folder's path is too long.
    int Socket(const std::string& path)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // copy() below adds no terminator, so one byte must stay free for the zero that addr{}
        // already put there. With the 108 bytes Linux gives sun_path, a path of 107 characters
        // passes and one of 108 is refused.
        if (path.size() >= sizeof addr.sun_path)
            return -1;
        path.copy(addr.sun_path, path.size());
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A failed bind closes the descriptor here, because the caller sees only -1. On success
        // the caller owns the socket and has to close it.
        if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            if (s >= 0)
                ::close(s);
            return -1;
        }
        return s;
    }

    // F_GETFD fails on a closed descriptor. The answer holds only until another open takes the
    // same number, so ask right after the close.
    static bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

    test::TempDir dir_{"tph-posix"};
};

} // namespace

TEST_F(PosixFile, ReadsOnlyRegularFilesAndNeverBlocks)
{
    test::WriteText(Path("data"), "0123456789");
    test::WriteText(Path("empty"), "");
    fs::create_directory(Path("folder"));
    // A plain blocking open for reading would wait here for a writer that never comes.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0); // no writer
    fs::create_symlink(Path("data"), Path("link"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    // A refusal has one of two forms: notRegular with error 0 when something exists but is of the
    // wrong kind, or an errno value with notRegular false when the name cannot be reached.
    struct Case {
        std::string name;
        bool opened;
        bool notRegular;
        int error;
        std::string text; // the first 4 bytes
    } cases[] = {
        {Path("data"), true, false, 0, "0123"},
        {Path("link"), true, false, 0, "0123"},
        {Path("empty"), true, false, 0, ""},
        {Path("folder"), false, true, 0, ""},
        {Path("fifo"), false, true, 0, ""},
        {"/dev/null", false, true, 0, ""},
        {Path("missing"), false, false, ENOENT, ""},
        {Path("dangling"), false, false, ENOENT, ""},
        {Path("data/below"), false, false, ENOTDIR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InFile f = OpenRegularFile(c.name);
        EXPECT_EQ(f.ok(), c.opened);
        EXPECT_EQ(f.notRegular, c.notRegular);
        EXPECT_EQ(f.error, c.error);
        if (!f.ok())
            continue;
        // Blocking again for the reads, and not handed to child programs.
        EXPECT_EQ(::fcntl(f.fd.get(), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(f.fd.get(), F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_TRUE(S_ISREG(f.st.st_mode));
        char buf[4];
        // Starts at a value no read of 4 bytes can give, so the empty file passes only if ReadUpTo
        // really stores 0.
        std::size_t got = 99;
        // Reaching the end early is no error: the empty file returns 0 with got at 0, while "data"
        // gives 4 of its 10 bytes.
        EXPECT_EQ(ReadUpTo(f.fd, buf, sizeof buf, got), 0);
        EXPECT_EQ(std::string(buf, got), c.text);
    }
    // The status is filled in even when the open is refused, so a caller can still tell what kind
    // of thing it met.
    EXPECT_TRUE(S_ISDIR(OpenRegularFile(Path("folder")).st.st_mode));
}

TEST_F(PosixFile, ReadFilePrefixTakesAtMostWhatIsAskedAndRaisesTheDescribedTexts)
{
    test::WriteText(Path("data"), "0123456789");
    char buf[16] = {};
    EXPECT_EQ(ReadFilePrefix(Path("data"), buf, 4), 4u);
    // buf began as zeros, so a fifth byte that is still zero shows the read stopped at 4. The
    // explicit length 5 keeps that zero in the expected string.
    EXPECT_EQ(std::string(buf, 5), std::string("0123\0", 5)); // nothing beyond the cap
    EXPECT_EQ(ReadFilePrefix(Path("data"), buf, sizeof buf), 10u);
    fs::create_directory(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // An empty name counts as not found. Whatever exists but is not a regular file is denied,
    // including /dev/zero, which would otherwise fill any buffer.
    const std::pair<std::string, const char*> failures[] = {
        {"", "File not found"},
        {Path("missing"), "File not found"},
        {Path("folder"), "File access denied"},
        {Path("fifo"), "File access denied"},
        {"/dev/zero", "File access denied"},
    };
    for (const auto& [name, text] : failures) {
        SCOPED_TRACE(name);
        try {
            ReadFilePrefix(name, buf, sizeof buf);
            ADD_FAILURE() << "read";
        } catch (const InOutError& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
}

TEST_F(PosixFile, TheDescriptorIsClosedWhenItsOwnerGoes)
{
    test::WriteText(Path("data"), "x");
    int raw = -1;
    {
        InFile f = OpenRegularFile(Path("data"));
        ASSERT_TRUE(f.ok());
        raw = f.fd.get();
        // Moving hands the number over and leaves the source invalid, so only the new owner closes
        // it when the block ends.
        Fd moved = std::move(f.fd);
        EXPECT_FALSE(f.fd.valid());
        EXPECT_EQ(moved.get(), raw);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));

    Fd fd(::open(Path("data").c_str(), O_RDONLY | O_CLOEXEC));
    raw = fd.get();
    EXPECT_EQ(fd.Close(), 0);
    EXPECT_FALSE(fd.valid());
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_EQ(fd.Close(), 0); // a second close closes nothing
}

TEST_F(PosixFile, OpeningForWritingNeverWaitsForAReader)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(Path("folder"));
    test::WriteText(Path("data"), "keep");

    const auto start = std::chrono::steady_clock::now();
    try {
        OpenExistingForWriting(fifo);
        ADD_FAILURE() << "a FIFO without a reader was opened";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.what(), "Nothing is reading from the pipe \"" + fifo + "\"");
    }
    // The refusal must come quickly as well as correctly; waiting a while for a reader before
    // giving up would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    // With a reader the FIFO opens, blocking again, and carries the data.
    std::string received;
    // The thread's open blocks until a writer arrives, and that waiting open is what lets the
    // non-blocking open for writing succeed. received is read only after join(), so it needs no
    // lock.
    std::thread reader([&] {
        Fd in(::open(fifo.c_str(), O_RDONLY | O_CLOEXEC));
        char buf[64];
        std::size_t got = 0;
        if (ReadUpTo(in, buf, sizeof buf, got) == 0)
            received.assign(buf, got);
    });
    OutTarget t;
    // Up to 500 tries with 2 ms between them give the thread about a second to reach its open.
    // Until then each attempt throws, as in the case above.
    for (int i = 0; i < 500 && !t.fd.valid(); ++i) { // until the reader is there
        try {
            t = OpenExistingForWriting(fifo);
        } catch (const InOutError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_TRUE(t.fd.valid());
    EXPECT_TRUE(S_ISFIFO(t.st.st_mode));
    EXPECT_EQ(::fcntl(t.fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(WriteAll(t.fd.get(), "sound", 5), 0);
    // Closing the write end gives the reader its end of file. It has to come before join(), since
    // the reader asks for 64 bytes and only 5 were sent.
    t.fd.Reset();
    reader.join();
    EXPECT_EQ(received, "sound");

    const OutTarget null = OpenExistingForWriting("/dev/null");
    EXPECT_TRUE(null.fd.valid());
    EXPECT_TRUE(S_ISCHR(null.st.st_mode));
    const OutTarget regular = OpenExistingForWriting(Path("data"));
    EXPECT_TRUE(regular.fd.valid());
    EXPECT_EQ(test::ReadText(Path("data")), "keep"); // opened, not truncated
    // A folder or a missing name comes back as an error number, whereas the FIFO without a reader
    // and the socket are thrown as InOutError.
    EXPECT_EQ(OpenExistingForWriting(Path("folder")).error, EISDIR);
    EXPECT_EQ(OpenExistingForWriting(Path("missing")).error, ENOENT);

    const int s = Socket(Path("socket"));
    if (s < 0)
        GTEST_SKIP() << "no socket can be made here";
    try {
        OpenExistingForWriting(Path("socket"));
        ADD_FAILURE() << "a socket was opened as a file";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.what(), "\"" + Path("socket") + "\" is a socket, not a file");
    }
    ::close(s);
}

TEST_F(PosixFile, NewFilesGetTheMaskTheKernelAppliesAndNeverReplaceOne)
{
    const mode_t saved = ::umask(027);
    Fd fd;
    EXPECT_EQ(CreateNewFile(Path("new"), fd), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd.get(), &st), 0);
    // A mode of 0666 under the mask 027 loses group write and all rights for others: 0666 & ~027 =
    // 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // umask() can only report the mask by setting one, so the same value is set again.
    EXPECT_EQ(::umask(027), 027u); // the mask was left as it was

    test::WriteText(Path("old"), "keep");
    Fd again;
    EXPECT_EQ(CreateNewFile(Path("old"), again), EEXIST);
    EXPECT_FALSE(again.valid());
    EXPECT_EQ(test::ReadText(Path("old")), "keep");

    std::string a, b;
    // The folder is passed with its slash, and both calls get the same folder and prefix, so only
    // the generated part can make the names differ.
    Fd fa = CreateUniqueFile(dir_.string() + "/", ".t-", a);
    Fd fb = CreateUniqueFile(dir_.string() + "/", ".t-", b);
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), dir_.path());
    EXPECT_EQ(fs::path(a).filename().string().rfind(".t-", 0), 0u);
    try {
        CreateUniqueFile(Path("missing") + "/", ".t-", a);
        ADD_FAILURE();
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    ::umask(saved);
}

TEST_F(PosixFile, SameFileComparesDeviceAndInodeNotNames)
{
    test::WriteText(Path("a"), "same");
    test::WriteText(Path("copy"), "same");
    fs::create_hard_link(Path("a"), Path("hard"));
    fs::create_symlink(Path("a"), Path("soft"));
    // Needed for "/sub/../a" below, as the kernel resolves sub before it goes back up.
    fs::create_directory(Path("sub"));
    // The copy has equal bytes but its own inode, so it differs. A name that leads nowhere has no
    // inode to compare, so it is not even the same as itself.
    struct Case {
        std::string x, y;
        bool same;
    } cases[] = {
        {Path("a"), Path("a"), true},
        {Path("a"), dir_.string() + "/sub/../a", true},
        {Path("a"), Path("hard"), true},
        {Path("soft"), Path("a"), true},
        {Path("a"), Path("copy"), false},
        {Path("a"), Path("missing"), false},
        {Path("missing"), Path("missing"), false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameFile(c.x, c.y), c.same) << c.x << " / " << c.y;
}

namespace {

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Named temporaries for the one test that sets them, unnamed files after.
class NamedTemporaries {
public:
    explicit NamedTemporaries(bool on)
    {
        if (on)
            ::setenv("TESSAPHON_NAMED_TEMPORARIES", "1", 1);
    }
    // Runs at the end of each pass, also when an ASSERT leaves the test early, so the setting does
    // not reach later tests.
    ~NamedTemporaries() { ::unsetenv("TESSAPHON_NAMED_TEMPORARIES"); }
};

} // namespace

TEST_F(PosixFile, AnOutputHasNoNameUntilItIsCompleteInBothWaysOfWriting)
{
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed files");
        const NamedTemporaries mode(named);
        // The listings below are compared in full, so nothing from the previous pass may remain.
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        test::WriteText(Path("old"), "keep");
        fs::permissions(Path("old"), fs::perms(0640));
        fs::create_symlink("old", Path("link"));
        {
            OutFile fresh(Path("new"));
            OutFile replacing(Path("link"));
            fresh.Write("new data", 8);
            replacing.Write("replaced", 8);
            // While writing: an unnamed file shows nowhere, a named one as
            // this process's temporary beside the target.
            const std::vector<std::string> during = Names(dir_.path());
            if (named) {
                // Two temporaries plus "link" and "old"; the temporaries sort first and so take
                // places 0 and 1.
                ASSERT_EQ(during.size(), 4u);
                EXPECT_EQ(during[0].rfind(TemporaryPrefix(), 0), 0u);
                EXPECT_EQ(during[1].rfind(TemporaryPrefix(), 0), 0u);
            } else {
                EXPECT_EQ(during, (std::vector<std::string>{"link", "old"}));
            }
            fresh.Commit();
            replacing.Commit();
            {
                // Destroyed without Commit(), so "never" must be absent from the listing below, in
                // either way of writing.
                OutFile abandoned(Path("never"));
                abandoned.Write("lost", 4);
            }
        }
        EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"link", "new", "old"}));
        EXPECT_EQ(test::ReadText(Path("new")), "new data");
        // Through the link, the file it leads to is replaced, keeping its rights.
        EXPECT_TRUE(fs::is_symlink(Path("link")));
        EXPECT_EQ(test::ReadText(Path("old")), "replaced");
        EXPECT_EQ(fs::status(Path("old")).permissions(), fs::perms(0640));
    }
}

TEST_F(PosixFile, AnUnnamedFileIsNamedOnceAndNeverOverAnother)
{
    Fd fd;
    const int err = CreateUnnamedFile(dir_.string() + "/", fd);
    // These errors are taken to mean that unnamed files are not offered here; any other one fails
    // the test.
    if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL)
        GTEST_SKIP() << "no unnamed files on this file system";
    ASSERT_EQ(err, 0);
    EXPECT_EQ(WriteAll(fd.get(), "abc", 3), 0);
    EXPECT_TRUE(Names(dir_.path()).empty());
    test::WriteText(Path("taken"), "keep");
    EXPECT_EQ(NameUnnamedFile(fd, Path("taken")), EEXIST);
    EXPECT_EQ(test::ReadText(Path("taken")), "keep");
    // The refused attempt above left the descriptor usable: the same file now gets its name, with
    // the 3 bytes written earlier.
    EXPECT_EQ(NameUnnamedFile(fd, Path("given")), 0);
    EXPECT_EQ(test::ReadText(Path("given")), "abc");
    EXPECT_EQ(CreateUnnamedFile(Path("missing") + "/", fd), ENOENT);
}

TEST_F(PosixFile, OnlyThisProcessesOwnTemporariesAreRemoved)
{
    const std::string own = TemporaryPrefix();
    test::WriteText(Path((own + "abcdefgh").c_str()), "x");
    test::WriteText(Path(".tph-1-abcdefgh"), "another process's");
    test::WriteText(Path("keep"), "x");
    fs::create_directory(Path((own + "folder").c_str()));
    fs::create_symlink(Path("keep"), Path((own + "link").c_str()));
    // Only the regular file with this process's prefix goes. The prefix alone is not enough, as
    // the folder and the link that carry it stay.
    RemoveOwnTemporaries(dir_.string() + "/");
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{".tph-1-abcdefgh", own + "folder", own + "link", "keep"}));
    EXPECT_EQ(test::ReadText(Path("keep")), "x");
    EXPECT_EQ(TemporaryFolderFor(Path((own + "link").c_str())), dir_.string() + "/");
    EXPECT_EQ(TemporaryFolderFor("plain"), "");
}

TEST_F(PosixFile, APipeWhoseReaderHasGoneIsAnErrorThatNamesTheOutput)
{
    struct sigaction ignore {}, saved {};
    // By default SIGPIPE would end the test program at the write; ignored, it lets the write fail
    // with EPIPE.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets this open return without a writer. The reader must exist before OutFile
    // opens the FIFO and go away only afterwards, so that the write fails and not the open.
    Fd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.valid());
    OutFile out(fifo);
    reader.Reset();
    try {
        out.Write("sound", 5);
        ADD_FAILURE() << "written to a pipe nobody reads";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.code(), EPIPE);
        EXPECT_EQ(e.what(), "nothing is reading from " + fifo + " any more");
    }
    ::sigaction(SIGPIPE, &saved, nullptr);
    // out is still alive here, so the listing also shows that no temporary stands beside a FIFO.
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"fifo"});
}
