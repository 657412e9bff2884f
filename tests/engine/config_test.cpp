/*
 * Runs ReadConfig against a real file in a temporary folder and checks what it returns, what it
 * leaves on disk and when it throws InOutError. Text up to a carriage return or 0x1A is the
 * answer, cut at ConfigLineLimit, while a missing file is created from the folder passed in. A
 * last test checks ProgramDir against the running test binary.
 */
#include "files/config.h"

#include "core/errors.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace tph;

namespace {

class Config : public ::testing::Test {
protected:
    void Put(const std::string& bytes) { test::WriteText(cfg_, bytes); }
    std::string Contents() { return test::ReadText(cfg_); }

    // Declared before cfg_, whose initialiser uses it: members are initialised in declaration
    // order.
    test::TempDir dir_{"tph-cfg"};
    std::string cfg_ = (dir_ / "TPHINIT.CFG").string();
};

} // namespace

TEST_F(Config, ReadsTheFirstLine)
{
    struct Case {
        std::string file, workDir;
    } cases[] = {
        {"/data/samples/\r\nnext line\r\n", "/data/samples/"},
        {"", ""},
        {"a/\nb/\n", "a/\nb/\n"}, // a line feed is no line end
        {"x/\x1Ay/\r", "x/"},
        {"\r/later/", ""},
        {"/no/line/end/", "/no/line/end/"},
        {std::string("nul\0inside/\r", 12), std::string("nul\0inside/", 11)},
        {std::string(10000, 'a'), std::string(ConfigLineLimit, 'a')},
        {std::string(5000, 'b') + "\r", std::string(ConfigLineLimit, 'b')},
    };
    for (const Case& c : cases) {
        Put(c.file);
        EXPECT_EQ(ReadConfig(cfg_, "/prog/"), c.workDir) << c.file.substr(0, 30);
        EXPECT_EQ(Contents(), c.file); // an existing file is never rewritten
    }
}

TEST_F(Config, CreatesAMissingFileHoldingTheProgramFolder)
{
    EXPECT_EQ(ReadConfig(cfg_, "/opt/tessaphon/"), "/opt/tessaphon/");
    EXPECT_EQ(Contents(), "/opt/tessaphon/");
    // The next start reads it back, whatever folder it is given then.
    EXPECT_EQ(ReadConfig(cfg_, "/elsewhere/"), "/opt/tessaphon/");
}

TEST_F(Config, ReportsWhatCannotBeCreatedOrRead)
{
    // Opening a pipe for reading normally blocks until a writer appears, so a ReadConfig that
    // simply opened it would hang here.
    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {(dir_ / "no-such-dir" / "TPHINIT.CFG").string(), dir_.string(), fifo, ""};
    for (const std::string& p : paths)
        EXPECT_THROW(ReadConfig(p, "/prog/"), InOutError) << p;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-dir"));
}

TEST_F(Config, AnUnreadableFileIsReportedNotReplaced)
{
    Put("/mine/\r\n");
    ASSERT_EQ(::chmod(cfg_.c_str(), 0200), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    // Mode 0200 still permits writing, so a fallback that recreated the file would succeed and
    // show up in the contents compared below.
    EXPECT_THROW(ReadConfig(cfg_, "/prog/"), InOutError);
    ::chmod(cfg_.c_str(), 0600);
    EXPECT_EQ(Contents(), "/mine/\r\n");
}

TEST(ProgramDir, IsTheFolderOfTheRunningProgram)
{
    std::string dir = ProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(dir + "engine_tests"));
}
