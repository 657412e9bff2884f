// The desktop program's additions: its command line, the file shortcuts,
// the recent list, dropped instrument files, the dragged sample and the
// displays at high resolution.

#include "desktop/file_drop.h"
#include "gui_options.h"
#include "gui_start.h"
#include "files/instrument_file.h"
#include "desktop/recent_files.h"
#include "desktop/sample_drag.h"
#include "formats/sample_writers.h"
#include "view/wave_box.h"
#include "window_fixture.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QDrag>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

using test::Bytes;
using test::ReadBytes;

// Needs TPH_SOURCE_DIR to be a string literal, since the compiler joins the two pieces. It ends in
// a slash, so a bare file name can be appended.
const std::string kPresets = TPH_SOURCE_DIR "/presets/";

// One command line and the result expected of it. args starts with the program name, as argv does.
// There is no field for the error text, because the loop derives from action whether one is due.
struct OptionCase {
    const char* name;
    QStringList args;
    GuiOptions::Action action;
    QString file;
    QString platform;
};

TEST(GuiOptions, CommandLines)
{
    using A = GuiOptions::Action;
    // The rows also fix precedence and quoting: help wins even after a file name, "--" turns
    // "--odd.tph" into a file, and the value after -platform or -style is not counted as the file.
    const std::vector<OptionCase> cases = {
        {"Nothing", {"tessaphon"}, A::Run, "", ""},
        {"File", {"tessaphon", "bell.tph"}, A::Run, "bell.tph", ""},
        {"Help", {"tessaphon", "--help"}, A::Help, "", ""},
        {"ShortHelp", {"tessaphon", "-h"}, A::Help, "", ""},
        {"HelpWinsOverAFile", {"tessaphon", "x.tph", "--help"}, A::Help, "", ""},
        {"Version", {"tessaphon", "--version"}, A::Version, "", ""},
        {"ShortVersion", {"tessaphon", "-v"}, A::Version, "", ""},
        {"UnknownOption", {"tessaphon", "--frobnicate"}, A::UsageError, "", ""},
        {"TwoFiles", {"tessaphon", "a.tph", "b.tph"}, A::UsageError, "", ""},
        {"DashDashFile", {"tessaphon", "--", "--odd.tph"}, A::Run, "--odd.tph", ""},
        {"QtPlatformPassesOn", {"tessaphon", "-platform", "offscreen", "a.tph"}, A::Run, "a.tph", "offscreen"},
        {"QtStylePassesOn", {"tessaphon", "-style", "fusion"}, A::Run, "", ""},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GuiOptions o = ParseGuiOptions(c.args);
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.file, c.file);
        EXPECT_EQ(o.platform, c.platform);
        // Checks both directions: a usage error must carry a message, and a command line that
        // parses must leave the message empty.
        EXPECT_EQ(o.error.isEmpty(), c.action != A::UsageError);
    }
    EXPECT_EQ(GuiVersionText(), QStringLiteral("tessaphon 0.93"));
    EXPECT_TRUE(GuiUsageText().startsWith(QStringLiteral("Usage: tessaphon [--help] [--version] [FILE.tph]\n")));
    EXPECT_TRUE(GuiUsageText().contains(QStringLiteral("--version")));
}

TEST(GuiOptions, RawArgumentKeepsTheBytesOfANameThatIsNoText)
{
    // Writable arrays, because argv holds char* and string literals are const. The hex escape in
    // the name below ends at the dot, which is no hex digit, so it stays a single byte.
    char prog[] = "tessaphon";
    char name[] = "caf\xE9.tph"; // Latin-1, not UTF-8
    char* argv[] = {prog, name, nullptr};
    // Under a UTF-8 locale the lone byte E9 does not decode, so the text alone cannot give the
    // name back. RawArgument has to find the argv entry that belongs to this text and return its
    // bytes.
    const QString decoded = QString::fromLocal8Bit(name);
    EXPECT_EQ(RawArgument(2, argv, decoded), std::string(name));
    // A text that matches no argv entry comes back as itself.
    EXPECT_EQ(RawArgument(2, argv, QStringLiteral("plain.tph")), "plain.tph");
}

// The arguments are the window, the logical screen size, the device pixel ratio and the scale
// factor already set. A result of 0 means leave the scale alone. In the case with ratio 2 and
// factor 1 the result is 540/580, about 0.931, which times the desktop's 2 gives the same 1.862 as
// the first case. The last case would come to 2 * 100/600, about 0.33, and is held at 1.
TEST(ScreenFit, ScaleFactorThatFitsTheWindow)
{
    const QSize window(600, 580);
    // 1920x1080 at 2: 960x540 logical, too low for 580.
    const double f = FittingScaleFactor(window, {960, 540}, 2.0, 2.0);
    // Height is the tighter side: 2 * 540/580 is about 1.862, and 580 logical rows at that factor
    // fill the screen's 1080 device rows.
    EXPECT_NEAR(f, 2.0 * 540 / 580, 1e-9);
    EXPECT_LE(window.height() * f, 1080.0);
    // At 1.5 it fits: nothing changes; at 1 nothing ever changes.
    EXPECT_EQ(FittingScaleFactor(window, {1280, 720}, 1.5, 1.5), 0);
    // The window does not fit 320x240 either, but at one device pixel per logical pixel there is
    // nothing left to shrink.
    EXPECT_EQ(FittingScaleFactor(window, {320, 240}, 1.0, 1.0), 0);
    // The desktop's own scale of 2 (no QT_SCALE_FACTOR): the factor shrinks it.
    EXPECT_NEAR(FittingScaleFactor(window, {960, 540}, 2.0, 1.0), 540.0 / 580, 1e-9);
    // Never below one device pixel per logical pixel.
    EXPECT_NEAR(FittingScaleFactor(window, {100, 100}, 2.0, 2.0), 1.0, 1e-9);
}

TEST(WaveDisplay, HighResolutionPictureIsTheSameDrawingAtTwiceThePixels)
{
    WaveTable table{};
    // A square wave near full scale: the first 2205 entries high, the rest low. Its flat stretches
    // give horizontal lines whose rows can be counted exactly.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = i < 2205 ? 32760 : -32760;
    const QImage one = WavePicture(table, {220, 106}, 1.0, Qt::white);
    const QImage two = WavePicture(table, {220, 106}, 2.0, Qt::white);
    ASSERT_EQ(one.size(), QSize(220, 106));
    ASSERT_EQ(two.size(), QSize(440, 212));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    // The full-scale rows 2 and 104 are drawn with a 2-pixel pen; at twice
    // the resolution they are twice as many device rows, in the same place.
    auto blackRows = [](const QImage& img, int x) {
        // Counts pure black only, so a smoothed grey edge would not pass for a drawn row. Rows
        // come out from top to bottom, which the pairwise comparison below relies on.
        std::vector<int> rows;
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) == qRgb(0, 0, 0))
                rows.push_back(y);
        return rows;
    };
    // Column 50 at scale 1 and column 100 at scale 2 are the same logical x, so both cut the curve
    // at the same place.
    const std::vector<int> rows1 = blackRows(one, 50);
    const std::vector<int> rows2 = blackRows(two, 100);
    ASSERT_FALSE(rows1.empty());
    // Must stop the test on a mismatch, because the loop below indexes rows2 by twice the position
    // in rows1.
    ASSERT_EQ(rows2.size(), 2 * rows1.size());
    for (std::size_t i = 0; i < rows1.size(); ++i) {
        // Logical row r covers device rows 2r and 2r + 1, so a black row 3 must turn into rows 6
        // and 7.
        EXPECT_EQ(rows2[2 * i], 2 * rows1[i]);
        EXPECT_EQ(rows2[2 * i + 1], 2 * rows1[i] + 1);
    }
}

// Starts the main window with an empty recent list and adds helpers that act as the user or the
// desktop would. File names for the dialogs are queued with Answer, and failures collect in
// errors, so a test checks errors rather than catching exceptions.
class Desktop : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        // Comes before the window starts, so that a list stored by an earlier test cannot show up
        // in this one.
        QSettings().remove(QStringLiteral("RecentInstruments"));
        StartMainWindow();
    }

    QMenu* Recent() const { return test::Get<QMenu>(form.get(), "OpenRecent"); }

    // The recent menu as the user sees it when it opens.
    std::vector<QAction*> RecentEntries() const
    {
        // Emitting the signal by hand refreshes the entries without popping the menu up. Tests
        // call this again after changing files on disk, for instance to see a deleted file greyed.
        emit Recent()->aboutToShow();
        std::vector<QAction*> entries;
        for (QAction* a : Recent()->actions())
            if (!a->isSeparator() && a->objectName() != QLatin1String("ClearRecent"))
                entries.push_back(a);
        return entries;
    }

    // Does not refresh the menu, so call RecentEntries first when the enabled state matters.
    // Returns null if the action is not there.
    QAction* ClearList() const
    {
        for (QAction* a : Recent()->actions())
            if (a->objectName() == QLatin1String("ClearRecent"))
                return a;
        return nullptr;
    }

    // Plays a drag from a file manager onto the middle of target. As in a real drag, the drop
    // follows only if the enter event was accepted; dropAccepted tells the test which way it went.
    void Drop(QWidget* target, const QStringList& files)
    {
        // The events keep only a pointer to the data, so it has to outlive both of them.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        dropAccepted = enter.isAccepted();
        if (!dropAccepted)
            return;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Runs whatever the drop handler has queued, so that the caller sees the finished result.
        QApplication::processEvents();
    }

    // The instrument's raw memory. It can be compared directly with ReadBytes of an instrument
    // file, because the file holds the record in the same layout.
    Bytes Record() const
    {
        Bytes b(sizeof prog.Editor.Instrument());
        std::memcpy(b.data(), &prog.Editor.Instrument(), sizeof prog.Editor.Instrument());
        return b;
    }

    // As the command line and the recent list open a file.
    void OpenFile(const std::string& name)
    {
        // A failed open ends up in errors instead of leaving the test through an exception.
        Guarded([&] { form->OpenInstrumentFile(name); });
    }

    bool dropAccepted = false;
};

TEST_F(Desktop, FileCommandsHaveShortcutsAndKeepTheirTexts)
{
    struct Case {
        QAction* action;
        const char* text;
        const char* keys;
    };
    for (const Case& c : {Case{u->OpenInstrumentAction, "&Open Instrument...", "Ctrl+O"},
                          Case{u->SaveAction, "Sa&ve", "Ctrl+S"},
                          Case{u->SaveInstrumentAction, "&Save Instrument...", ""},
                          Case{u->SaveSampleAction, "Save &As Sample...", "Ctrl+Shift+S"},
                          Case{u->Exit1, "E&xit Tessaphon", "Ctrl+Q"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.action->text().toStdString(), c.text);
        // The empty string makes an empty key sequence, so the Save Instrument row checks that it
        // has no shortcut at all.
        EXPECT_EQ(c.action->shortcut(), QKeySequence(QString::fromLatin1(c.keys)));
        // Shown in the menu: the shortcut belongs to the menu's own item.
        EXPECT_TRUE(u->File1->actions().contains(c.action));
    }
}

TEST_F(Desktop, RecentSubmenuStandsAfterOpenWithAMnemonicOfItsOwn)
{
    const QList<QAction*> items = u->File1->actions();
    const qsizetype open = items.indexOf(u->OpenInstrumentAction);
    ASSERT_GE(open, 0);
    // Bounds are asserted before each group of lookups, since indexing a QList past its end is not
    // allowed.
    ASSERT_LT(open + 1, items.size());
    EXPECT_EQ(items[open + 1]->menu(), Recent());
    ASSERT_LT(open + 4, items.size());
    EXPECT_EQ(items[open + 2]->text(), QStringLiteral("Reopen &Last Session"));
    EXPECT_EQ(items[open + 3], u->SaveAction);
    EXPECT_EQ(items[open + 4], u->SaveInstrumentAction);
    EXPECT_EQ(Recent()->title(), QStringLiteral("Open Rece&nt"));
    QList<QChar> mnemonics;
    for (QAction* a : items) {
        // Takes the letter after the ampersand, so "Open Rece&nt" gives n. Lower case makes &N and
        // &n count as the same key; items without an ampersand, such as separators, are passed
        // over.
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        if (amp >= 0)
            mnemonics << a->text().at(amp + 1).toLower();
    }
    // The submenu itself supplies one n, so a count of 1 means no other item of the File menu
    // claims it.
    EXPECT_EQ(mnemonics.count(QLatin1Char('n')), 1);
    // A fresh list: only "Clear List", greyed.
    EXPECT_TRUE(RecentEntries().empty());
    QAction* clear = ClearList();
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isEnabled());
}

TEST_F(Desktop, OpenAndSaveFillTheListNewestFirstTenAtMost)
{
    std::vector<std::string> files;
    // Twelve saves into a list of ten: i0 and i1 drop out, leaving i11 down to i2.
    for (int i = 0; i < 12; ++i) {
        files.push_back(Path(QStringLiteral("i%1.tph").arg(i).toStdString()));
        Answer(files.back());
        u->SaveInstrumentAction->trigger();
    }
    ASSERT_TRUE(errors.empty());
    // Opening one already listed brings it to the top, once.
    Answer(files[5]);
    // Moves i5 from the middle to the top. The order is now i5, i11, i10, i9, i8, i7, i6, i4, i3,
    // i2, which gives the indexes checked below; nothing drops out, because i5 was already listed.
    u->OpenInstrumentAction->trigger();
    ASSERT_TRUE(errors.empty());
    const QStringList stored = RecentFiles::Files();
    ASSERT_EQ(stored.size(), RecentFiles::kMaxFiles);
    EXPECT_EQ(stored[0].toStdString(), files[5]);
    EXPECT_EQ(stored[1].toStdString(), files[11]);
    EXPECT_EQ(stored[9].toStdString(), files[2]);
    EXPECT_EQ(stored.count(QString::fromStdString(files[5])), 1);

    const std::vector<QAction*> entries = RecentEntries();
    ASSERT_EQ(entries.size(), 10u);
    // The mnemonic is the last digit of the position, so the tenth entry answers to 0.
    EXPECT_TRUE(entries[0]->text().startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(entries[9]->text().startsWith(QStringLiteral("1&0 ")));
    EXPECT_TRUE(entries[0]->text().endsWith(QStringLiteral("i5.tph")));
    // A file that has gone is greyed, and listed in its place.
    fs::remove(files[11]);
    // Index 1 is i11, the file just removed; i5 above it still exists and stays enabled.
    const std::vector<QAction*> again = RecentEntries();
    ASSERT_EQ(again.size(), 10u);
    EXPECT_FALSE(again[1]->isEnabled());
    EXPECT_TRUE(again[0]->isEnabled());
    // A failed save or load leaves the list alone.
    Answer(Path("no-such-folder/x.tph"));
    u->SaveInstrumentAction->trigger();
    Answer(Path("missing.tph"));
    u->OpenInstrumentAction->trigger();
    EXPECT_EQ(errors.size(), 2u);
    // Still the full list, with the deleted i11 in it: greying happens in the menu and does not
    // touch what is stored.
    EXPECT_EQ(RecentFiles::Files(), stored);
}

TEST_F(Desktop, RecentEntryOpensLikeOpenAndClearListEmptiesItForGood)
{
    OpenFile(kPresets + "pad.tph");
    OpenFile(kPresets + "bell.tph");
    ASSERT_TRUE(errors.empty());
    // Puts another instrument in the window, so that the record compared below can only come from
    // the menu entry.
    u->ResetSynth1->trigger();
    std::vector<QAction*> entries = RecentEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Newest first, so bell is entry 0 and pad, opened before it, is entry 1.
    entries[1]->trigger(); // pad
    QApplication::processEvents();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(Record(), ReadBytes(kPresets + "pad.tph"));
    EXPECT_EQ(form->Files().InstrumentOpen.FileName, kPresets + "pad.tph");
    EXPECT_TRUE(RecentFiles::Files().front().endsWith(QStringLiteral("pad.tph")));

    ASSERT_TRUE(ClearList()->isEnabled());
    ClearList()->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(RecentEntries().empty());
    // The stored setting is checked as well as the menu, because a list emptied only in the menu
    // would be back at the next start.
    EXPECT_TRUE(QSettings().value(QStringLiteral("RecentInstruments")).toStringList().isEmpty());
}

TEST_F(Desktop, ANameThatIsNoTextIsKeptByItsBytesAndOldEntriesStillRead)
{
    const std::string latin1 = Path("caf\xE9.tph"); // not UTF-8
    fs::copy_file(kPresets + "bell.tph", latin1);
    OpenFile(latin1);
    ASSERT_TRUE(errors.empty());
    ASSERT_FALSE(RecentFiles::Names().isEmpty());
    // Names gives the bytes of each path, where Files gives text; only the bytes can be compared
    // with a name that is not UTF-8.
    EXPECT_EQ(RecentFiles::Names().front().toStdString(), latin1);

    // As written to the settings file and read back by a later run.
    QSettings().sync();
    const QString copy = QString::fromStdString(Path("copy.conf"));
    // Reads a copy under another name because QSettings objects on the same file share their state
    // within a process. The copy has to be parsed from disk, as a later run would do.
    ASSERT_TRUE(QFile::copy(QSettings().fileName(), copy));
    const QVariantList stored = QSettings(copy, QSettings::IniFormat).value(QStringLiteral("RecentInstruments")).toList();
    ASSERT_EQ(stored.size(), 1);
    // The entry must be stored as a byte array; as text it would have lost the byte E9.
    EXPECT_EQ(stored[0].toByteArray().toStdString(), latin1);

    const std::vector<QAction*> entries = RecentEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]->isEnabled());
    u->ResetSynth1->trigger();
    // Cleared so that the name checked after the trigger must have been set by the menu entry, not
    // left over from the first open.
    form->Files().InstrumentOpen.FileName.clear();
    entries[0]->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(form->Files().InstrumentOpen.FileName, latin1);

    // A list stored as text by an earlier version.
    const QString old = QString::fromStdString(kPresets + "pad.tph");
    // A plain string list instead of byte arrays. It must read back as the same path, and the
    // entry is enabled because the preset exists.
    QSettings().setValue(QStringLiteral("RecentInstruments"), QStringList{old});
    EXPECT_EQ(RecentFiles::Files(), QStringList{old});
    ASSERT_EQ(RecentEntries().size(), 1u);
    EXPECT_TRUE(RecentEntries()[0]->isEnabled());
}

TEST_F(Desktop, FileFromOutsideOpensAsOpenWouldAndSavesBackTheSameBytes)
{
    const std::string bell = kPresets + "bell.tph";
    OpenFile(bell);
    ASSERT_TRUE(errors.empty());
    // The controls must follow the file too, not just the record.
    EXPECT_EQ(u->Osc1TextInfo->text(), QStringLiteral("Sine"));
    Answer(Path("again.tph"));
    u->SaveInstrumentAction->trigger();
    EXPECT_EQ(ReadBytes(Path("again.tph")), ReadBytes(bell));
    // Errors as Open's, and the record stays.
    const Bytes before = Record();
    // Shorter than an instrument record, so the read runs out of data partway.
    test::WriteBytes(Path("short.tph"), Bytes(100, 1));
    for (const char* name : {"missing.tph", "short.tph"})
        OpenFile(Path(name));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "File not found");
    EXPECT_EQ(errors[1], "Read beyond end of file");
    // Neither failure may leave a partly read instrument behind.
    EXPECT_EQ(Record(), before);
}

TEST_F(Desktop, DroppedInstrumentOpensTheFirstWithANote)
{
    const QString bell = QString::fromStdString(kPresets + "bell.tph");
    const QString pad = QString::fromStdString(kPresets + "pad.tph");
    const QString text = QString::fromStdString(Path("notes.txt"));
    test::WriteBytes(text.toStdString(), Bytes(10, 'a'));

    // Only the files that are no instrument: the window takes nothing.
    Drop(form.get(), {text});
    EXPECT_FALSE(dropAccepted);

    Drop(form.get(), {bell});
    ASSERT_TRUE(dropAccepted);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form->Files().InstrumentOpen.FileName, bell.toStdString());
    // One file dropped and opened leaves nothing to explain, so no note appears.
    EXPECT_EQ(form->findChild<QMessageBox*>(QStringLiteral("DropNote")), nullptr);

    // Several: the first instrument, and a note naming it. An edit box takes
    // the drop for the window instead of pasting the names as text.
    Drop(u->IntMul, {text, pad, bell});
    ASSERT_TRUE(dropAccepted);
    // The text file is skipped and pad is taken because it comes before bell in the drop, not by
    // name.
    EXPECT_EQ(Record(), ReadBytes(pad.toStdString()));
    // The dropped paths contain slashes, so a slash in the box would mean they had been pasted.
    EXPECT_FALSE(u->IntMul->text().contains(QLatin1Char('/')));
    EXPECT_EQ(form->Files().InstrumentOpen.FileName, pad.toStdString());
    // The note is still open after Drop has returned, so it must not block the drop while it waits
    // for the user. The count in its text covers all the dropped files, including the one that is
    // no instrument.
    auto* note = form->findChild<QMessageBox*>(QStringLiteral("DropNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("3 files were dropped; only the first instrument, pad.tph, was opened."));
    note->close();

    // A dropped instrument that cannot be read: Open's error.
    Drop(form.get(), {QString::fromStdString(Path("gone.TPH"))});
    // Shows that the extension is matched in either case, and that a file is taken by its name
    // alone: the missing file is noticed only on opening.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "File not found");
}

TEST_F(Desktop, DraggedSampleIsTheSavedWaveFileInAFolderOfItsOwn)
{
    OpenFile(kPresets + "bell.tph");
    const OwnFolder own = OpenOwnFolder(Path("cache"), "drag");
    const QString root = QString::fromStdString(own.path);
    const QString file = RenderDragSample(prog, own);
    EXPECT_TRUE(file.startsWith(root + QStringLiteral("/sample-")));
    EXPECT_EQ(QFileInfo(file).fileName(), SampleDragFileName(prog.Editor.Instrument()));
    // Written from the same record and wave tables, so the dragged file must match an ordinary
    // saved sample byte for byte.
    WriteWaveFile(Path("saved.wav"), prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
    EXPECT_EQ(ReadBytes(QFile::encodeName(file).toStdString()), ReadBytes(Path("saved.wav")));

    // A second drag gets a folder of its own; cleaning up takes the old ones
    // and nothing else in the folder.
    const QString second = RenderDragSample(prog, own);
    // Each rendering has its own folder, so a second drag cannot overwrite a file that a receiver
    // may still be copying.
    EXPECT_NE(QFileInfo(second).path(), QFileInfo(file).path());
    QDir(root).mkdir(QStringLiteral("other"));
    // The second argument is the age from which a sample is removed: with one hour the fresh files
    // stay, with zero seconds they all go.
    RemoveDragSamples(own, std::chrono::hours(1));
    EXPECT_TRUE(QFile::exists(file));
    RemoveDragSamples(own, std::chrono::seconds(0));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QDir(root + QStringLiteral("/other")).exists());

    // Where no folder can be made: the error, and nothing left behind.
    test::WriteBytes(Path("plain"), Bytes(1, 0));
    // "plain" is an ordinary file, so no folder can be made beneath it.
    EXPECT_THROW(RenderDragSample(prog, OpenOwnFolder(Path("plain"), "drag")), InOutError);
    // A rendering that fails leaves no folder.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(1e9L); });
    EXPECT_THROW(RenderDragSample(prog, own), RuntimeError);
    // Both earlier samples were removed above, so a sample folder found here could only come from
    // the failed rendering.
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("sample-*")}, QDir::Dirs).isEmpty());
}

TEST_F(Desktop, DragFolderThatIsALinkGivesWayToAPrivateOneAndItsTargetStaysUntouched)
{
    const fs::path drag = QFile::encodeName(SampleDragFolder()).toStdString();
    fs::create_directories(drag.parent_path());
    // Removes whatever stands at that path; for a link, remove_all deletes the link itself and
    // does not follow it.
    fs::remove_all(drag);
    fs::create_directories(Path("elsewhere/sample-old"));
    fs::create_directory_symlink(Path("elsewhere"), drag);
    const OwnFolder f = OpenSampleDragFolder();
    ASSERT_TRUE(f.ok()) << f.problem;
    // The folder handed out must lie somewhere else, not be the link's own path, and be open to
    // its owner alone.
    EXPECT_FALSE(QString::fromStdString(f.path).startsWith(SampleDragFolder()));
    EXPECT_EQ(fs::status(f.path).permissions(), fs::perms::owner_all);
    // With an age of zero this would delete elsewhere/sample-old if it worked through the link,
    // which is what the checks below look for.
    RemoveDragSamples(f, std::chrono::seconds(0));
    const QString file = RenderDragSample(prog, f);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(fs::exists(Path("elsewhere/sample-old")));
    // Exactly one entry, the old one: the new sample was not written through the link either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("elsewhere")), fs::directory_iterator()), 1);
    // Takes away only the link, so that later tests can use the usual folder again.
    fs::remove(drag);
}

TEST(SampleDrag, FileNameFromTheInstrumentName)
{
    struct Case {
        const char* instrName;
        const char* file;
    };
    // Padding at the end is trimmed, and a name that is empty or all spaces gets the default.
    // Slash, colon, asterisk and dot each become an underscore, so ".." cannot come out as a
    // parent folder; hyphen and underscore are kept.
    for (const Case& c : {Case{"Default Sample Name                    ", "Default Sample Name.wav"},
                          Case{"", "Tessaphon sample.wav"}, Case{"   ", "Tessaphon sample.wav"},
                          Case{"a/b:c*d", "a_b_c_d.wav"}, Case{"..", "__.wav"}, Case{"bass-1_x", "bass-1_x.wav"}}) {
        SCOPED_TRACE(c.instrName);
        TInstrumentRec r{};
        r.InstrName.assign(c.instrName);
        EXPECT_EQ(SampleDragFileName(r).toStdString(), c.file);
    }
}

TEST_F(Desktop, DragHandleSitsInTheMenuBarWithoutChangingTheWindow)
{
    auto* handle = test::Get<SampleDragHandle>(form.get(), "SampleDragHandle");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(u->MainMenu1->cornerWidget(Qt::TopRightCorner), handle);
    form->show();
    QApplication::processEvents();
    // The menu bar is as tall as the window was made for, so the design's
    // inside is whole below it.
    const int menuHeight = form->height() - MainWindow::CentralSize().height();
    EXPECT_EQ(u->MainMenu1->height(), menuHeight);
    EXPECT_EQ(u->centralwidget->geometry(), QRect(QPoint(0, menuHeight), MainWindow::CentralSize()));
    EXPECT_TRUE(handle->isVisible());
    EXPECT_LE(handle->geometry().bottom(), menuHeight);
}

} // namespace

namespace {

TEST_F(Desktop, PullingTheHandleDragsTheRenderedSampleFile)
{
    // Without real drag and drop the timer below would find nothing to look at.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform has no drag and drop; desktop_drag_x11 runs this under Xvfb";
    OpenFile(kPresets + "bell.tph");
    auto* handle = test::Get<SampleDragHandle>(form.get(), "SampleDragHandle");
    ASSERT_NE(handle, nullptr);
    form->show();
    QApplication::processEvents();
    // Filled from inside the drag by the timer. If no drag starts it stays empty, and the size
    // check further down stops the test before front() is used.
    QList<QUrl> dragged;
    Bytes draggedBytes;
    // The drag runs its own loop; look at it from inside, then let go.
    QTimer::singleShot(50, [&] {
        // Reads the file while the drag is still running, which is when a receiver would first see
        // it.
        if (QDrag* drag = handle->findChild<QDrag*>()) {
            dragged = drag->mimeData()->urls();
            if (!dragged.isEmpty())
                draggedBytes = ReadBytes(QFile::encodeName(dragged.front().toLocalFile()).toStdString());
        }
        // Escape cancels the drag and the release lets go of the handle; without them the drag's
        // loop would keep the test waiting. The key goes to the form if no widget has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Escape);
        QTest::mouseRelease(handle, Qt::LeftButton);
    });
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    // 35 pixels from the press, well beyond Qt's default start distance of 10, so it counts as a
    // drag and not a click. A move event has no button of its own; the held left button goes in
    // the buttons argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 5), handle->mapToGlobal(QPointF(40, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Returns only when the drag is over, so the timer has to be set before this call.
    QApplication::sendEvent(handle, &move);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(dragged.size(), 1);
    const QString file = dragged.front().toLocalFile();
    EXPECT_TRUE(file.startsWith(SampleDragFolder() + QStringLiteral("/sample-")));
    // Still there for a receiver that copies it after the drop.
    EXPECT_TRUE(QFile::exists(file));
    WriteWaveFile(Path("saved.wav"), prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
    EXPECT_EQ(draggedBytes, ReadBytes(Path("saved.wav")));
}

} // namespace
