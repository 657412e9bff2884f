/*
 * Checks folders that only the user may enter: how they are opened, how unique folders are made in
 * them and how old ones are cleaned away. OpenOwnFolder returns a path, a descriptor and a problem
 * text, and the later calls work from that result. The tests put links, plain files, pipes and
 * other users' folders in the way and check that nothing outside is written or removed.
 */
#include "core/errors.h"
#include "files/own_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace tph;
namespace fs = std::filesystem;

namespace {

class OwnFolderTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Uses lstat, so a link would be judged by itself and not by what it names. The mask keeps the
    // permission bits together with the setuid, setgid and sticky bits.
    static mode_t Rights(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    // Last changed two days ago (the link itself, not what it names).
    static void MakeOld(const std::string& path)
    {
        // Sets the access and the change time alike, two days back, well past the one-day limit
        // used in the cleaning test.
        const timespec old[2] = {{std::time(nullptr) - 2 * 86400, 0}, {std::time(nullptr) - 2 * 86400, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    test::TempDir dir_{"own-folder"};
};

TEST_F(OwnFolderTest, MadeStepByStepForTheUserAloneAndNarrowedWhenWider)
{
    const OwnFolder f = OpenOwnFolder(Path("cache"), "Tessaphon/Tessaphon/drag");
    ASSERT_TRUE(f.ok()) << f.problem;
    EXPECT_EQ(f.path, Path("cache/Tessaphon/Tessaphon/drag"));
    // The base folder is made as well, and each step gets 0700, not just the last one.
    for (const char* made : {"cache", "cache/Tessaphon", "cache/Tessaphon/Tessaphon", "cache/Tessaphon/Tessaphon/drag"})
        EXPECT_EQ(Rights(Path(made)), 0700u) << made;

    // One made by an older run with the usual rights is the user's alone now.
    fs::create_directories(Path("config/Tessaphon"));
    fs::permissions(Path("config/Tessaphon"), fs::perms(0755));
    ASSERT_TRUE(OpenOwnFolder(Path("config"), "Tessaphon").ok());
    EXPECT_EQ(Rights(Path("config/Tessaphon")), 0700u);

    // The user's own base may be a link; nothing else may.
    fs::create_directory_symlink(Path("cache"), Path("cache-link"));
    EXPECT_TRUE(OpenOwnFolder(Path("cache-link"), "Tessaphon").ok());
}

TEST_F(OwnFolderTest, LinksFilesAndOtherUsersFoldersAreRefusedAndNotWrittenInto)
{
    fs::create_directories(Path("elsewhere"));
    fs::create_directories(Path("cache/Tessaphon"));
    fs::create_directory_symlink(Path("elsewhere"), Path("cache/Tessaphon/drag"));
    test::WriteText(Path("cache/plain"), "x");
    fs::create_symlink(Path("cache/plain"), Path("cache/file-link"));
    struct Case {
        const char* inside;
        std::string problem;
    };
    // The problem names the first step that cannot be used, not the whole path: for
    // Tessaphon/drag/deeper it is the link at drag. A link to a plain file is reported as a link,
    // without a look at its target.
    for (const Case& c : {Case{"Tessaphon/drag", Path("cache/Tessaphon/drag") + " is a link"},
                          Case{"Tessaphon/drag/deeper", Path("cache/Tessaphon/drag") + " is a link"},
                          Case{"file-link", Path("cache/file-link") + " is a link"},
                          Case{"plain/drag", Path("cache/plain") + " is not a folder"}}) {
        SCOPED_TRACE(c.inside);
        const OwnFolder f = OpenOwnFolder(Path("cache"), c.inside);
        EXPECT_FALSE(f.ok());
        EXPECT_EQ(f.problem, c.problem);
        // A folder that failed to open must not be used by accident, so making something in it
        // throws.
        EXPECT_THROW(MakeUniqueFolder(f, "sample-"), InOutError);
    }
    EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
    // The base may be a link, as shown above, but it still has to lead to a folder.
    EXPECT_EQ(OpenOwnFolder(Path("cache/plain"), "x").problem, Path("cache/plain") + " is not a folder");

    if (::geteuid() != 0)
        return; // only root can give a folder to someone else
    fs::create_directories(Path("cache/theirs"));
    ASSERT_EQ(::chown(Path("cache/theirs").c_str(), 65534, 65534), 0);
    const OwnFolder f = OpenOwnFolder(Path("cache"), "theirs");
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(f.problem, Path("cache/theirs") + " belongs to another user");
}

TEST_F(OwnFolderTest, ReachedThroughTheDescriptorEvenWhenTheNameIsSwappedForALink)
{
    const OwnFolder f = OpenOwnFolder(Path("cache"), "drag");
    ASSERT_TRUE(f.ok());
    const OwnFolder made = MakeUniqueFolder(f, "sample-");
    const std::string name = fs::path(made.path).filename().string();
    // The prefix sample- has 7 characters, and 6 more make the name unique.
    EXPECT_EQ(name.size(), 13u);
    EXPECT_EQ(name.rfind("sample-", 0), 0u);
    EXPECT_EQ(Rights(made.path), 0700u);
    EXPECT_NE(MakeUniqueFolder(f, "sample-").path, made.path);

    fs::create_directories(Path("elsewhere"));
    // The folder moves away after it was opened, and a link to elsewhere takes its name. Opening
    // by path would now land in elsewhere, whereas the descriptor still refers to the moved
    // folder.
    fs::rename(Path("cache/drag"), Path("cache/moved"));
    fs::create_directory_symlink(Path("elsewhere"), Path("cache/drag"));
    test::WriteText(f.Reach("note.txt"), "kept");
    EXPECT_EQ(test::ReadText(Path("cache/moved/note.txt")), "kept");
    EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
}

TEST_F(OwnFolderTest, CleaningTakesOnlyOldRealFoldersAndNeverFollowsALink)
{
    const OwnFolder f = OpenOwnFolder(Path("cache"), "drag");
    ASSERT_TRUE(f.ok());
    // Each entry below tests one reason to go or to stay: age, prefix, being a real folder, and
    // what lies inside.
    const std::string drag = f.path + "/";
    // What others keep, and must survive: a folder and a file outside.
    test::WriteText(Path("precious/a.txt"), "a");
    test::WriteText(Path("precious.txt"), "p");

    test::WriteText(drag + "sample-old/bell.wav", "w");
    test::WriteText(drag + "sample-old/inner/x", "x");
    test::WriteText(drag + "sample-new/bell.wav", "w");
    test::WriteText(drag + "other-old/bell.wav", "w");
    test::WriteText(drag + "sample-file", "f");
    fs::create_directory_symlink(Path("precious"), drag + "sample-link");
    test::WriteText(drag + "sample-holds/bell.wav", "w");
    fs::create_directory_symlink(Path("precious"), drag + "sample-holds/into");
    fs::create_symlink(Path("precious.txt"), drag + "sample-holds/file");
    fs::create_directories(drag + "sample-pipe");
    ASSERT_EQ(::mkfifo((drag + "sample-pipe/fifo").c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) { // a device node as /dev/null is; only root may make one
        ASSERT_EQ(::mknod((drag + "sample-pipe/null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    // This has to come after all the entries are made, because adding something to a folder renews
    // its change time. sample-new is left out so that it stays recent.
    for (const char* old : {"sample-old/inner", "sample-old", "other-old", "sample-file", "sample-link",
                            "sample-holds", "sample-pipe"})
        MakeOld(drag + old);
    // The link's target is old too, so its age cannot be what saves it if the link were followed.
    MakeOld(Path("precious"));

    // The limit is one day ago: folders aged by MakeOld lie before it and sample-new after it.
    RemoveOldFolders(f, "sample-", std::time(nullptr) - 86400);
    EXPECT_FALSE(fs::exists(drag + "sample-old"));
    // Links, pipes and devices are not deleted, so the folders that hold them stay as well. The
    // check uses symlink_status to ask about the entry itself and not about a link's target.
    for (const char* kept : {"sample-new/bell.wav", "other-old/bell.wav", "sample-file", "sample-holds/into",
                             "sample-holds/file", "sample-pipe/fifo"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(drag + kept))) << kept;
    if (root) {
        EXPECT_TRUE(fs::is_character_file(drag + "sample-pipe/null"));
    }
    EXPECT_TRUE(fs::is_symlink(drag + "sample-link"));
    EXPECT_EQ(test::ReadText(Path("precious/a.txt")), "a");
    EXPECT_EQ(test::ReadText(Path("precious.txt")), "p");
    // The files beside what stays are cleaned all the same.
    EXPECT_FALSE(fs::exists(drag + "sample-holds/bell.wav"));

    // Age plays no part here: the recent folder goes at once, file and all. For a link the call
    // returns false and leaves its target alone.
    EXPECT_TRUE(RemoveFolderAt(f.fd.get(), "sample-new"));
    EXPECT_FALSE(fs::exists(drag + "sample-new"));
    EXPECT_FALSE(RemoveFolderAt(f.fd.get(), "sample-link"));
    EXPECT_TRUE(fs::exists(Path("precious/a.txt")));
}

} // namespace
