// What the program keeps for itself between runs, when what lies under those
// names is not what it wrote: the last session and the settings file.

#include "desktop/last_session.h"
#include "desktop/settings_file.h"
#include "edit/program.h"
#include "files/session_file.h"
#include "menus/edit_menu.h"
#include "window_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

// Puts pipes, folders, links and a device where the program expects its last session or its
// settings, and checks that they are left as they are and reported by kind. The session tests go
// through a running main window: Session()->Save() writes, Reopen() triggers the menu action that
// reads. The settings test needs no window. It calls CheckSettingsFile and then looks at where
// QSettings ends up, and its steps build on one another, so their order matters.
fs::path Fs(const QString& path) { return QFile::encodeName(path).toStdString(); }

class KeptFiles : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        session = Fs(LastSession::FilePath());
        // A session left by an earlier run must be gone before the main window starts.
        fs::remove_all(session);
        // The tests make pipes and links at this path themselves, which fails without the folder.
        fs::create_directories(session.parent_path());
        StartMainWindow();
    }

    void TearDown() override
    {
        // The base goes first, so whatever is at the session path after it is removed as well.
        MainWindowFixture::TearDown();
        fs::remove_all(session);
    }

    LastSession* Session() const { return form->findChild<LastSession*>(); }
    void Reopen() const { form->findChild<QAction*>(QStringLiteral("ReopenLastSession1"))->trigger(); }

    fs::path session;
};

TEST_F(KeptFiles, ASessionIsKeptOnlyInARegularFileAndReadWithoutWaiting)
{
    const std::string shown = session.string();
    fs::create_directories(Path("real"));
    // Old content, so that a save which did not go through the link would show.
    test::WriteText(Path("real/kept.tss"), "old");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* kind; // nullptr: written
    };
    // An ASSERT inside one of these functions leaves that function only, not the test.
    std::vector<Case> cases = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(session.c_str(), 0600), 0); }, "a pipe (FIFO)"},
        {"folder", [&] { fs::create_directories(session / "inside"); }, "a folder"},
        {"link to a regular file", [&] { fs::create_symlink(Path("real/kept.tss"), session); }, nullptr},
    };
    if (::geteuid() == 0) { // as root, where a device replaced would be a system's
        cases.push_back({"link to a device",
                         [&] {
                             ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
                             fs::create_symlink(Path("null"), session);
                         },
                         "a device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link itself and not its target, so the files under Path stay.
        fs::remove_all(session);
        c.make();
        // symlink_status looks at the name itself, status at what a link leads to. Both are
        // compared after the save: replacing the link by a new regular file would keep the second
        // but change the first.
        const auto type = fs::symlink_status(session).type();
        const auto target = fs::status(session).type();
        Session()->Save();
        EXPECT_EQ(fs::symlink_status(session).type(), type);
        EXPECT_EQ(fs::status(session).type(), target);
        if (!c.kind) {
            EXPECT_EQ(test::ReadBytes(Path("real/kept.tss")), EncodeSession(CaptureState(prog)));
        }
        // Drops what the save may have reported, so the count below is for reading alone.
        errors.clear();
        // Opening a pipe for reading normally waits for a writer, and there is none here: a plain
        // open would hang the test.
        Reopen();
        if (c.kind) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "The last session cannot be read: " + shown + " is " + c.kind + ", not a file.");
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_F(KeptFiles, ASessionTheWindowCannotShowIsReportedAndChangesNothing)
{
    InstrumentState bad = CaptureState(prog);
    // Real48 can hold 1e30, but it is far beyond a 32-bit bar position.
    bad.Instrument.Osc1Freq = ToReal48(1e30L);
    const auto bytes = EncodeSession(bad);
    test::WriteBytes(session.string(), bytes);
    const InstrumentState before = CaptureState(prog);
    Reopen();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Invalid floating point operation");
    EXPECT_TRUE(SameState(CaptureState(prog), before));
    // A failed reopen must not leave a step to undo.
    EXPECT_FALSE(form->Edit()->UndoAction()->isEnabled());
    // Open Instrument says the same of that record.
    test::WriteBytes(Path("bad.tph"), bytes.data() + 8, sizeof bad.Instrument);
    Guarded([&] { form->OpenInstrumentFile(Path("bad.tph")); });
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], errors[0]);
}

TEST(SettingsFile, WhatIsNoRegularFileIsNeverOpenedAndTheRunGoesOnWithDefaults)
{
    // Both names go into the path QSettings uses, so they are set before the path is asked for.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaphon"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaphon"));
    const fs::path file = Fs(SettingsFilePath());
    const fs::path config = file.parent_path().parent_path();
    fs::remove_all(file.parent_path());
    EXPECT_EQ(CheckSettingsFile(), QString());
    EXPECT_EQ(QSettings().fileName(), SettingsFilePath());
    // The folder was removed above, so the check has made it anew, with access for the owner
    // alone.
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);

    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const QString problem = CheckSettingsFile();
    EXPECT_EQ(problem.toStdString(), "The settings cannot be read: " + file.string() +
                                         " is a pipe (FIFO), not a file. Tessaphon starts with its defaults and "
                                         "keeps no settings this time.");
    {
        // Made after the check has refused the pipe, so it must use a different file and find no
        // stored values.
        QSettings s;
        EXPECT_NE(s.fileName(), SettingsFilePath());
        EXPECT_FALSE(s.contains(QStringLiteral("RecentInstruments")));
        // The value is written out at the latest when s is destroyed, so the block ends before the
        // pipe is looked at again.
        s.setValue(QStringLiteral("Kept/x"), 1);
    }
    EXPECT_TRUE(fs::is_fifo(file));
    // QSettings' lock file is looked at as well.
    fs::remove(file);
    const fs::path lock = file.string() + ".lock";
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    EXPECT_TRUE(CheckSettingsFile().contains(QString::fromStdString(lock.string() + " is a pipe (FIFO)")));
    EXPECT_TRUE(fs::is_fifo(lock));

    // The settings' folder a link: refused too, and its target untouched.
    fs::remove_all(file.parent_path());
    fs::create_directories(config / "elsewhere");
    fs::create_directory_symlink(config / "elsewhere", file.parent_path());
    EXPECT_TRUE(CheckSettingsFile().contains(QStringLiteral(" is a link")));
    QSettings().setValue(QStringLiteral("Kept/y"), 2);
    // Forces the write, so the empty folder below proves that nothing went through the link.
    QSettings().sync();
    EXPECT_TRUE(fs::is_empty(config / "elsewhere"));

    fs::remove(file.parent_path());
    // The refusals sent QSettings elsewhere; this points it back at the usual folder for tests
    // that run later in the same process.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.string()));
}

} // namespace
