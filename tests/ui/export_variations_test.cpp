// File > Export Variations: the count and seed asked, the numbered files the
// command line writes for the same instrument and seed, and the questions
// before anything is replaced.
#include "windows/export_variations.h"
#include "dsp/generators.h"
#include "edit/variations.h"
#include "files/instrument_file.h"
#include "formats/sample_writers.h"
#include "ui_export_options_window.h"
#include "ui_variations_dialog.h"
#include "windows/export_options_window.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <set>

using namespace tph;
using tph::test::Bytes;

namespace {

// Drives the Export Variations item through the main window with answers queued in advance. The
// count and seed dialog is replaced by a runner that notes what it was offered and hands back the
// front of choices. The file name comes from Answer or Cancel, and the window's errors, questions
// and requests are collected for the test to read. A test therefore queues its answers first,
// triggers the action, then checks the files on disk.
class ExportVariationsTest : public tph::test::MainWindowFixture {
protected:
    void SetUp() override
    {
        // The first offer is expected to hold the defaults, so a choice remembered from elsewhere
        // must not reach this window.
        StartMainWindowWithOwnSettings();
        test::SettleOnSines(prog);
        // The setter returns the runner it displaces, which TearDown needs. An empty result means
        // cancelled, whether the queue ran out or an empty choice was queued.
        previousRunner_ = SetVariationsDialogRunner([this](QWidget*, const VariationsChoice& offered) {
            offers.push_back(offered);
            std::optional<VariationsChoice> a;
            if (!choices.empty()) {
                a = choices.front();
                choices.pop_front();
            }
            return a;
        });
    }
    void TearDown() override
    {
        // The runner installed above captures this, so it has to be gone before the fixture is.
        SetVariationsDialogRunner(previousRunner_);
        MainWindowFixture::TearDown();
    }

    std::deque<std::optional<VariationsChoice>> choices; // none left: cancelled
    std::vector<VariationsChoice> offers;
    VariationsDialogRunner previousRunner_;
};

} // namespace

TEST_F(ExportVariationsTest, TheItemFollowsSaveAsSampleWithAMnemonicOfItsOwn)
{
    const QList<QAction*> items = u->File1->actions();
    // indexOf gives -1 for an absent action. The two assertions keep items[save + 1] within the
    // list.
    const qsizetype save = items.indexOf(u->SaveSampleAction);
    ASSERT_GE(save, 0);
    ASSERT_LT(save + 1, items.size());
    EXPECT_EQ(items[save + 1], u->ExportVariationsAction);
    EXPECT_EQ(u->ExportVariationsAction->text(), "Expor&t Variations...");
    // Letters are lowered before they go into the set, so "&T" and "&t" clash. A failed insert is
    // a second item with the same letter. Entries without an ampersand, such as separators, are
    // skipped.
    std::set<QChar> mnemonics;
    for (QAction* a : items) {
        const QString text = a->menu() ? a->menu()->title() : a->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0) {
            EXPECT_TRUE(mnemonics.insert(text.at(amp + 1).toLower()).second) << text.toStdString();
        }
    }
}

TEST_F(ExportVariationsTest, WritesTheFilesTheCommandLineWritesForTheSameSeed)
{
    choices.push_back(VariationsChoice{3, 42});
    Answer(Path("take"), 1); // the first filter, RAW, appends its extension
    u->ExportVariationsAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].Count, 8);
    EXPECT_EQ(offers[0].Seed, DefaultVariationSeed);
    // The expected takes come straight from the engine. Mind the order: a choice is {count, seed},
    // while this call takes the seed before the count. It reads the editor's state after the
    // export, so an export that altered the instrument would show up as a mismatch.
    const std::vector<InstrumentState> takes = Variations(prog.Editor.State(), 42, 3);
    std::vector<Bytes> files;
    for (int k = 1; k <= 3; ++k) {
        // File numbers start at 1 with two digits, and file k holds takes[k - 1]: take-01.RAW is
        // takes[0].
        const std::string name = Path("take-0" + std::to_string(k) + ".RAW");
        SCOPED_TRACE(name);
        const Bytes written = test::ReadBytes(name);
        ASSERT_FALSE(written.empty());
        // Comparing with the files before it shows that the takes really differ from one another.
        for (const Bytes& earlier : files)
            EXPECT_FALSE(earlier == written);
        files.push_back(written);
        WriteRawFile(Path("engine.raw"), takes[static_cast<std::size_t>(k - 1)].Instrument,
                     takes[static_cast<std::size_t>(k - 1)].WaveTable1, takes[static_cast<std::size_t>(k - 1)].WaveTable2);
        EXPECT_EQ(written, test::ReadBytes(Path("engine.raw")));
    }
    // A count of 3 ends at take-03, so a fourth file would mean one take too many.
    EXPECT_FALSE(std::filesystem::exists(Path("take-04.RAW")));
#ifdef TPH_RENDER_PROGRAM
    // The command line starts from a saved patch instead of the live editor, so this also shows
    // that the patch file carries all that the takes depend on. The single quotes keep a path with
    // blanks together in the shell.
    SaveInstrument(Path("patch.tph"), prog.Editor.Instrument());
    const std::string cmd = std::string(TPH_RENDER_PROGRAM) + " --variations 3 --seed 42 --format raw '" +
                            Path("patch.tph") + "' '" + Path("cli.raw") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(test::ReadBytes(Path("cli-0" + std::to_string(k) + ".raw")),
                  test::ReadBytes(Path("take-0" + std::to_string(k) + ".RAW")))
            << k;
#endif
    // Offered again: the last choice and name; its own files are replaced
    // without a question.
    choices.push_back(VariationsChoice{3, 42});
    Answer(Path("take"), 1);
    u->ExportVariationsAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[1].Count, 3);
    EXPECT_EQ(offers[1].Seed, 42u);
    // The dialog is offered the plain name with its extension, not a numbered one such as
    // take-01.RAW.
    EXPECT_EQ(requests.back().fileName, Path("take.RAW"));
    EXPECT_TRUE(questions.empty());
}

TEST_F(ExportVariationsTest, AnSfzNameGetsOneRoundRobinOfEveryTake)
{
    choices.push_back(VariationsChoice{2, 9});
    Answer(Path("rr.sfz"), 1); // the typed extension wins over the filter
    u->ExportVariationsAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string text = test::ReadText(Path("rr.sfz"));
    // Two takes make a sequence of length 2, with positions 1 and 2 in a single SFZ file.
    EXPECT_NE(text.find("seq_length=2 seq_position=1"), std::string::npos) << text;
    EXPECT_NE(text.find("seq_length=2 seq_position=2"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(Path("rr-01.sfz")));
    std::size_t samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("rr"))) {
        // rfind with start 0 can match only at the beginning, so this tests the prefix.
        EXPECT_EQ(entry.path().filename().string().rfind("rr-0", 0), 0u) << entry.path();
        ++samples;
    }
    // Without the count, an empty folder would pass the loop above unnoticed.
    EXPECT_EQ(samples, 2u);
}

TEST_F(ExportVariationsTest, TheRoundRobinsSamplesAreTheKindExportOptionsChose)
{
    u->ExportOptions1->trigger();
    Ui::ExportOptionsWindow& d = *form->ExportOptions().form();
    // The row is looked up by the container's value, so reordering the list does not break the
    // test.
    d.SfzSamplesBox->setCurrentIndex(d.SfzSamplesBox->findData(static_cast<int>(SampleContainer::Ogg)));
    d.ButtonBox->button(QDialogButtonBox::Ok)->click();
    choices.push_back(VariationsChoice{2, 9});
    Answer(Path("rr.sfz"), 1);
    u->ExportVariationsAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string text = test::ReadText(Path("rr.sfz"));
    std::size_t samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("rr"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(entry.path().extension(), ".ogg") << name;
        // The path is relative to the SFZ file and uses a forward slash. The line break in the
        // search text makes sure the name ends there.
        EXPECT_NE(text.find(" sample=rr/" + name + "\n"), std::string::npos) << text;
        const Bytes b = test::ReadBytes(entry.path().string());
        // An Ogg stream begins with "OggS", so this checks the content and not merely the
        // extension. The min keeps a file shorter than four bytes from being read past its end.
        EXPECT_EQ(std::string(b.begin(), b.begin() + std::min<std::size_t>(4, b.size())), "OggS") << name;
        ++samples;
    }
    EXPECT_EQ(samples, 2u);
}

TEST_F(ExportVariationsTest, CancelOrARefusedReplaceWritesNothing)
{
    u->ExportVariationsAction->trigger(); // the count and seed cancelled
    // With no choice given, the file dialog must not even open.
    EXPECT_TRUE(requests.empty());
    choices.push_back(VariationsChoice{2, 5});
    Cancel();
    u->ExportVariationsAction->trigger(); // the name cancelled
    EXPECT_EQ(requests.size(), 1u);

    // Only the second of the two target files exists, so the check has to cover the numbered names
    // and not just the typed v.wav.
    test::WriteBytes(Path("v-02.wav"), Bytes{1, 2, 3});
    choices.push_back(VariationsChoice{2, 5});
    Answer(Path("v.wav"), 1);
    replaceAnswers.push_back(false);
    u->ExportVariationsAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].first.find("v-02.wav"), std::string::npos) << questions[0].first;
    // The first file was free to write, yet it is absent: the question comes before any writing,
    // so a refusal leaves no partial set.
    EXPECT_FALSE(std::filesystem::exists(Path("v-01.wav")));
    EXPECT_EQ(test::ReadBytes(Path("v-02.wav")), (Bytes{1, 2, 3}));

    // Options the container cannot take are said, and nothing is written.
    choices.push_back(VariationsChoice{2, 5});
    Answer(Path("w.wav"), 1);
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(1e10L); });
    u->ExportVariationsAction->trigger();
    // The list was still empty after the refused replace, so this one entry belongs to the
    // oversized length.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Path("w-01.wav")));
}

TEST(VariationsDialog, ShowsAndGivesTheCountAndSeed)
{
    VariationsDialog d;
    Ui::VariationsDialog& f = *d.form();
    EXPECT_EQ(f.CountBox->minimum(), MinVariations);
    EXPECT_EQ(f.CountBox->maximum(), MaxVariations);
    // This seed needs 47 bits and would not survive a 32-bit box.
    d.Show({16, 123456789012345ULL});
    EXPECT_EQ(d.Choice().Count, 16);
    EXPECT_EQ(d.Choice().Seed, 123456789012345ULL);
    // A spin box clamps to its range, so 500 becomes 128.
    f.CountBox->setValue(500);
    EXPECT_EQ(d.Choice().Count, 128);
    // Seeds beyond the box's 63 bits are shown as its largest.
    d.Show({2, UINT64_MAX});
    EXPECT_EQ(d.Choice().Seed, 9223372036854775807ULL);
    // The buddy is the field that gets the focus when the label's mnemonic is pressed.
    EXPECT_EQ(f.CountLabel->buddy(), f.CountBox);
    EXPECT_EQ(f.SeedLabel->buddy(), f.SeedBox);
}
