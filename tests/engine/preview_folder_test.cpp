/*
 * Checks how the preview's work folder is chosen and prepared. ChooseWorkDir only picks between
 * the program's folder and the user's, while ProvideUserWorkDir creates the user's folder and
 * copies the parking file into it. PreviewFolders takes the program's, the user's and the data
 * folder in that order, each ending in a slash because file names are appended directly.
 */
#include "files/preview_folder.h"

#include "core/errors.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace tph;
namespace fs = std::filesystem;

namespace {

class PreviewFolder : public ::testing::Test {
protected:
    std::string Folder(const std::string& name)
    {
        fs::create_directories(dir_ / name);
        return (dir_ / name).string() + "/";
    }

    test::TempDir dir_{"tph-preview-folder"};
    // The zero and 0xFF bytes would expose a copy that treats the content as text.
    const test::Bytes silence_{'R', 'I', 'F', 'F', 1, 2, 3, 0, 0xFF};
};

} // namespace

TEST_F(PreviewFolder, TheProgramsFolderOnlyWhenItHoldsTheParkingFile)
{
    const std::string user = (dir_ / "cache/preview").string() + "/";
    const std::string bare = Folder("installed-bin");
    const std::string tree = Folder("build-bin");
    test::WriteBytes(tree + kEmptyWavName, silence_);
    const std::string linkOnly = Folder("odd-bin");
    fs::create_directory(dir_ / "a-folder");
    // The name exists here but leads to a folder, so a check for mere existence would choose
    // wrongly.
    fs::create_directory_symlink(dir_ / "a-folder", linkOnly + kEmptyWavName);

    EXPECT_EQ(ChooseWorkDir({tree, user, ""}), tree);
    EXPECT_EQ(ChooseWorkDir({bare, user, ""}), user);
    EXPECT_EQ(ChooseWorkDir({linkOnly, user, ""}), user); // a folder is no parking file
    EXPECT_EQ(ChooseWorkDir({"", user, ""}), user);
    EXPECT_FALSE(fs::exists(user)); // choosing makes nothing
}

TEST_F(PreviewFolder, TheUsersFolderIsMadePrivateAndGivenTheInstalledParkingFile)
{
    const std::string data = Folder("share/tessaphon");
    test::WriteBytes(data + kEmptyWavName, silence_);
    // None of the folders below dir_ exist yet, so the whole chain has to be created.
    const std::string user = (dir_ / "home/.cache/Tessaphon/preview").string() + "/";
    const PreviewFolders f{"", user, data};

    ProvideUserWorkDir(f);
    EXPECT_EQ(test::ReadBytes(user + kEmptyWavName), silence_);
    struct stat st {};
    ASSERT_EQ(::stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // One the user has put there is kept.
    test::WriteBytes(user + kEmptyWavName, test::Bytes{1, 2});
    ProvideUserWorkDir(f);
    EXPECT_EQ(test::ReadBytes(user + kEmptyWavName), (test::Bytes{1, 2}));
}

TEST_F(PreviewFolder, RefusesALinkAndReportsMissingData)
{
    const std::string data = Folder("share/tessaphon");
    test::WriteBytes(data + kEmptyWavName, silence_);
    const std::string target = Folder("elsewhere");
    fs::create_directory_symlink(target, dir_ / "linked");
    EXPECT_THROW(ProvideUserWorkDir({"", (dir_ / "linked").string() + "/", data}), InOutError);
    // The refusal comes before any copying, so nothing lands behind the link.
    EXPECT_FALSE(fs::exists(target + kEmptyWavName));

    const std::string user = (dir_ / "fresh").string() + "/";
    EXPECT_THROW(ProvideUserWorkDir({"", user, Folder("no-data")}), InOutError);
    // The folder is made before the missing data is noticed, and it stays after the throw.
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_FALSE(fs::exists(user + kEmptyWavName));
    EXPECT_THROW(ProvideUserWorkDir({"", "relative-without-slash", data}), InOutError);
}
