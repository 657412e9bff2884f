// A sample saved with its patch opens again as its instrument, through Open
// Instrument, the recent list and a drop; one without a patch, or with a
// damaged one, is refused and changes nothing.
#include "core/instrument.h"
#include "desktop/recent_files.h"
#include "formats/patch_chunk.h"
#include "menus/edit_menu.h"
#include "windows/export_options_window.h"
#include "ui_export_options_window.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace tph;
using tph::test::Bytes;
using tph::test::Le32;
using tph::test::ReadBytes;

namespace {

// TPH_SOURCE_DIR is a string literal joined to the next one at compile time. The trailing slash
// lets a test append a relative name such as "bell/tubular-bell.tph" directly.
const std::string kPresets = TPH_SOURCE_DIR "/presets/";
// Save As Sample's filters: RAW, XI, WAVE, ITI, FLAC, Ogg.
constexpr int kWaveFilter = 3;
// The numbers count from one in the list above: WAVE is third and FLAC fifth.
constexpr int kFlacFilter = 5;
constexpr int kOggFilter = 6;

// Drives the real main window through its actions. A test queues the reply to a file dialog with
// Answer, triggers the action that asks for it, then reads the outcome from errors, requests, the
// files on disk and the editor's record.
class SamplePatchTest : public tph::test::MainWindowFixture {
protected:
    // The tests check defaults, remembered choices and the head of the recent list, so they need
    // settings that no other run has filled.
    void SetUp() override
    {
        StartMainWindowWithOwnSettings();
    }

    // Triggering the action returns with the dialog still open, so the caller can set its controls
    // and then has to click a button to finish.
    Ui::ExportOptionsWindow& Dialog()
    {
        u->ExportOptions1->trigger();
        return *form->ExportOptions().form();
    }
    // Sets both boxes on each call, so nothing carries over from an earlier one. SetPatch(true)
    // ends as PatchMode::On and SetPatch(false) as PatchMode::Default; the second argument asks
    // for bare files.
    void SetPatch(bool on, bool bare = false)
    {
        Ui::ExportOptionsWindow& d = Dialog();
        d.PatchBox->setChecked(on);
        d.BarePatchBox->setChecked(bare);
        d.ButtonBox->button(QDialogButtonBox::Ok)->click();
    }

    // The answer has to be queued first, because the trigger runs the dialog and the opening
    // before it returns.
    void Open(const std::string& name)
    {
        Answer(name);
        u->OpenInstrumentAction->trigger();
    }
    // The name goes in without an extension and the chosen filter supplies it: "bell" with filter
    // 3 becomes bell.WAV, with filter 5 bell.FLAC.
    void SaveSample(const std::string& name, int filter = kWaveFilter)
    {
        Answer(name, filter);
        u->SaveSampleAction->trigger();
    }

    // Copies the raw record, so the result stays as it was when the editor moves on. A preset file
    // holds just these bytes, which is why tests compare it with a whole .tph file.
    Bytes Record() const
    {
        Bytes b(InstrumentRecSize);
        std::memcpy(b.data(), &prog.Editor.Instrument(), b.size());
        return b;
    }

    // Everything a failed open must leave as it was.
    struct Seen {
        // Compared through SameState. A field added to this struct has to be added to operator==
        // and to Now() as well, or a change in it goes unnoticed.
        InstrumentState state;
        QString caption1, caption2, title;
        QStringList recent;
        std::size_t steps = 0;
        bool operator==(const Seen& o) const
        {
            return SameState(state, o.state) && caption1 == o.caption1 && caption2 == o.caption2 &&
                   title == o.title && recent == o.recent && steps == o.steps;
        }
    };
    // The values fill Seen in the order its fields are declared. The three strings share a type,
    // so swapping two of them would still compile and compare the wrong things.
    Seen Now() const
    {
        return {prog.Editor.State(), u->Osc1TextInfo->text(), u->Osc2TextInfo->text(), form->windowTitle(),
                RecentFiles::Files(), form->Edit()->History().Done};
    }
};

} // namespace

TEST_F(SamplePatchTest, TheExportOptionsBoxIsOffAtFirstRememberedAndHasAKeyOfItsOwn)
{
    Ui::ExportOptionsWindow& d = Dialog();
    EXPECT_FALSE(d.PatchBox->isChecked());
    EXPECT_FALSE(d.BarePatchBox->isChecked());
    EXPECT_EQ(form->ExportOptions().Format().Patch, PatchMode::Default);
    // No other control of the dialog answers to its key.
    QList<QChar> keys;
    // Gathers the mnemonics of labels and buttons alike, since a label can carry the key of the
    // control beside it.
    for (QWidget* w : form->ExportOptions().findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        const auto amp = text.indexOf(QLatin1Char('&'));
        // Skips a text with no ampersand, and one that ends in it and so names no key.
        if (amp < 0 || amp + 1 >= text.size())
            continue;
        // Upper case makes "&p" and "&P" count as the same key, as they are for the user.
        const QChar key = text.at(amp + 1).toUpper();
        EXPECT_FALSE(keys.contains(key)) << text.toStdString();
        keys.push_back(key);
    }
    // Without these two checks the loop above would also pass on a dialog whose patch boxes had no
    // key.
    EXPECT_TRUE(keys.contains(QLatin1Char('P')));
    EXPECT_TRUE(keys.contains(QLatin1Char('W')));
    d.ButtonBox->button(QDialogButtonBox::Cancel)->click();

    SetPatch(true);
    EXPECT_EQ(form->ExportOptions().Format().Patch, PatchMode::On);
    // A second window starts from the stored settings, so its checked box proves the choice was
    // written and not just held by the first window.
    ExportOptionsWindow later;
    EXPECT_TRUE(later.form()->PatchBox->isChecked());
    EXPECT_EQ(later.Format().Patch, PatchMode::On);
    SetPatch(false);
    ExportOptionsWindow off;
    // Unchecked means Default, not Off: WAVE files then go without the patch while FLAC files
    // still carry it.
    EXPECT_EQ(off.Format().Patch, PatchMode::Default);
    // Bare files: no patch anywhere, whatever the WAVE box says.
    Ui::ExportOptionsWindow& bare = Dialog();
    // Both boxes are checked on purpose, to show that the bare choice wins and yields Off.
    bare.PatchBox->setChecked(true);
    bare.BarePatchBox->setChecked(true);
    EXPECT_FALSE(bare.PatchBox->isEnabled());
    bare.ButtonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(form->ExportOptions().Format().Patch, PatchMode::Off);
    ExportOptionsWindow never;
    EXPECT_EQ(never.Format().Patch, PatchMode::Off);
    EXPECT_TRUE(never.form()->BarePatchBox->isChecked());
    // The patch box was checked when Ok was clicked, yet comes back cleared: a window that starts
    // in mode Off shows the bare box alone.
    EXPECT_FALSE(never.form()->PatchBox->isChecked());
}

TEST_F(SamplePatchTest, ASampleWithItsPatchOpensAsTheInstrumentAndSavesTheSameBytes)
{
    const std::string preset = kPresets + "bell/tubular-bell.tph";
    Open(preset);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Off, the WAVE file is the 44-byte header and the data, as always.
    SaveSample(Path("bare"));
    const Bytes bare = ReadBytes(Path("bare.WAV"));
    // The four bytes at offset 40 hold the length of the data, so equality means nothing follows
    // the data. The bare file's size then serves as the offset where the patch must begin.
    ASSERT_EQ(bare.size(), 44 + Le32(bare, 40));
    SetPatch(true);
    SaveSample(Path("bell"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const Bytes wav = ReadBytes(Path("bell.WAV"));
    ASSERT_GT(wav.size(), bare.size());
    EXPECT_EQ(std::memcmp(wav.data() + bare.size(), PatchChunkId, 4), 0);

    u->ResetSynth1->trigger();
    // Proves the reset really changed the record. Otherwise the comparison after Open could pass
    // without the sample being read.
    ASSERT_NE(Record(), ReadBytes(preset));
    Open(Path("bell.WAV"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Record(), ReadBytes(preset));
    EXPECT_EQ(RecentFiles::Files().front().toStdString(), Path("bell.WAV"));
    // Has to be checked before the save below, which adds a request of its own to the list.
    EXPECT_EQ(requests.back().filters,
              (QStringList{"Tessaphon 1.0 Instrument (*.TPH)", "Sample with its patch (*.WAV *.FLAC *.OGG)",
                           "All files (*)"}));

    // Save asks for a name instead of writing an instrument over the sample.
    Answer(Path("again.tph"));
    u->SaveAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(requests.back().save);
    EXPECT_EQ(ReadBytes(Path("again.tph")), ReadBytes(preset));
    // The sample is compared with the bytes read before it was opened, so a save that touched it
    // would show.
    EXPECT_EQ(ReadBytes(Path("bell.WAV")), wav);
}

TEST_F(SamplePatchTest, FlacCarriesItUnlessAskedForBareFiles)
{
    const std::string preset = kPresets + "organ/pipe-organ.tph";
    Open(preset);
    SaveSample(Path("organ"), kFlacFilter);
    // The first FLAC file was saved with the options untouched and carries the patch by default.
    // The bare choice must come after it.
    SetPatch(false, true);
    SaveSample(Path("bare"), kFlacFilter);
    ASSERT_TRUE(errors.empty()) << errors.front();
    u->ResetSynth1->trigger();
    Open(Path("bare.FLAC"));
    ASSERT_EQ(errors, std::vector<std::string>{"bare.FLAC holds no Tessaphon patch"});
    Open(Path("organ.FLAC"));
    // The list is not cleared after the refusal, so a size still at one means the second open
    // added no error.
    ASSERT_EQ(errors.size(), 1u) << errors.back();
    EXPECT_EQ(Record(), ReadBytes(preset));
}

TEST_F(SamplePatchTest, AMissingOrDamagedPatchIsSaidAndChangesNothing)
{
    Open(kPresets + "pad/glass-pad.tph");
    SetPatch(true);
    SaveSample(Path("good"));
    SaveSample(Path("good"), kOggFilter);
    SetPatch(false);
    // The same sound without a patch. Its length tells where the patch chunk starts in good.WAV,
    // so the instrument must not change between the two saves.
    SaveSample(Path("bare"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const Bytes good = ReadBytes(Path("good.WAV"));
    // An Ogg file's patch is a comment on the page it shares with the codebooks.
    Bytes ogg = ReadBytes(Path("good.OGG"));
    const std::string comment = "TESSAPHON_PATCH=";
    const auto patchAt = std::search(ogg.begin(), ogg.end(), comment.begin(), comment.end());
    ASSERT_NE(patchAt, ogg.end());
    // Keeps 100 bytes from the start of the comment. Its tag "TESSAPHON_PATCH=" takes 16, so 84
    // bytes of the patch remain and the file ends inside it.
    ogg.erase(patchAt + 100, ogg.end());
    const std::size_t at = ReadBytes(Path("bare.WAV")).size(); // where the patch chunk starts
    // A chunk is a four-byte id, a four-byte little-endian size and then its content, so the size
    // is at + 4 and the content begins at + 8.
    const std::uint32_t size = Le32(good, at + 4);
    // Another instrument in the window, with a step to undo.
    u->Osc1FreqSB->setValue(777);
    u->Square1->trigger();
    // Taken once, after the edits and before the first case, so a small change left by one refused
    // file would also fail the cases after it.
    const Seen before = Now();

    // Starts from a fresh copy of the good file, so a case carries one kind of damage and not that
    // of its neighbours.
    auto changed = [&](const std::function<void(Bytes&)>& change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // The message is matched as a prefix, so a case may give just the part that matters.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // With content starting at + 8, the cases flip a bit 30 bytes in, cut the file halfway
    // through, lower the stated size by one and overwrite the first byte of the content. The names
    // are the files' own, since the message begins with them.
    const Case cases[] = {
        {"bare.wav", ReadBytes(Path("bare.WAV")), "bare.wav holds no Tessaphon patch"},
        {"flipped.wav", changed([&](Bytes& b) { b[at + 8 + 30] ^= 0x10; }),
         "flipped.wav's patch is damaged: its CRC does not match"},
        {"cut.wav", changed([&](Bytes& b) { b.resize(at + 8 + size / 2); }),
         "cut.wav's patch is damaged: the file ends inside it,"},
        {"length.wav", changed([&](Bytes& b) { b[at + 4] = static_cast<std::uint8_t>(size - 1); }),
         "length.wav's patch is damaged: its CRC does not match"},
        {"version.wav", changed([&](Bytes& b) { b[at + 8] = 9; }), "version.wav's patch is damaged"},
        {"cut.ogg", ogg, "cut.ogg's patch is damaged: the file ends inside it,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(Path(c.name), c.bytes);
        // Cleared for each case, so the single error counted below belongs to this file.
        errors.clear();
        Open(Path(c.name));
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 looks at the start alone, so a result of 0 means the text begins
        // with the expected message.
        EXPECT_EQ(errors[0].rfind(c.message, 0), 0u) << errors[0];
        EXPECT_TRUE(Now() == before);
        EXPECT_EQ(ReadBytes(Path(c.name)), c.bytes);
    }
}

TEST_F(SamplePatchTest, ADroppedSampleAndARecentOneOpenAsOpenWould)
{
    const std::string preset = kPresets + "lead/saw-lead.tph";
    Open(preset);
    SetPatch(true);
    SaveSample(Path("lead"));
    u->ResetSynth1->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();

    // The events point to this data and do not own it, so it has to outlive both.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("lead.WAV")))});
    const QPointF at(form->width() / 2.0, form->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    // Lets whatever the drop has queued run before the record is read.
    QApplication::processEvents();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Record(), ReadBytes(preset));

    // Without a reset the match below could be left over from the drop.
    u->ResetSynth1->trigger();
    Guarded([&] { form->OpenInstrumentFile(RecentFiles::Files().front().toStdString()); });
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Record(), ReadBytes(preset));
}

// Opened as the instrument, a sample names the window as an instrument file
// does; it stays a sample: Save asks for a name and never writes over it.
TEST_F(SamplePatchTest, ASampleOpenedAsTheInstrumentNamesTheWindowAndSaveAsksForAName)
{
    // The two escapes are the UTF-8 bytes of one letter, which toStdString also yields, so the
    // titles can be compared as bytes.
    const std::string base = "Tessaphon 0.93\xC3\x9F";
    auto title = [&] { return form->windowTitle().toStdString(); };
    const std::string preset = kPresets + "bell/tubular-bell.tph";
    Open(preset);
    SetPatch(true);
    for (int filter : {kWaveFilter, kFlacFilter, kOggFilter})
        SaveSample(Path("bell"), filter);
    ASSERT_TRUE(errors.empty()) << errors.front();

    auto drop = [&](const std::string& name) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(name))});
        const QPointF at(form->width() / 2.0, form->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        QApplication::processEvents();
    };
    // Opening the file first puts it at the head of the recent list. The reset then makes sure
    // that the instrument found afterwards came from the menu entry.
    auto recent = [&](const std::string& name) {
        Open(name);
        u->ResetSynth1->trigger();
        auto* menu = tph::test::Get<QMenu>(form.get(), "OpenRecent");
        // The menu is not really shown, so the signal is sent by hand to bring its entries up to
        // date.
        emit menu->aboutToShow();
        ASSERT_FALSE(menu->actions().isEmpty());
        menu->actions().front()->trigger();
    };
    // Pairs each format with a different way of opening, so three cases cover three formats and
    // three routes.
    const struct {
        const char* file;
        std::function<void(const std::string&)> open;
    } cases[] = {
        {"bell.WAV", [&](const std::string& name) { Open(name); }},
        {"bell.FLAC", drop},
        {"bell.OGG", recent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        u->ResetSynth1->trigger();
        // The reset must drop the earlier name from the title, or the next check could pass on the
        // last case's title.
        ASSERT_EQ(title(), base);
        const Bytes sample = ReadBytes(Path(c.file));
        c.open(Path(c.file));
        ASSERT_TRUE(errors.empty()) << errors.front();
        ASSERT_EQ(Record(), ReadBytes(preset));
        EXPECT_EQ(title(), base + " - " + c.file);
        EXPECT_FALSE(form->Current().Modified());

        u->Osc1FreqSB->setValue(u->Osc1FreqSB->value() + 3);
        EXPECT_EQ(title(), base + " - " + c.file + "*");
        // The save dialog is dismissed this time: the sample, the title and the star must stay as
        // they are.
        Cancel();
        const std::size_t dialogs = requests.size();
        u->SaveAction->trigger();
        ASSERT_EQ(requests.size(), dialogs + 1);
        EXPECT_TRUE(requests.back().save);
        EXPECT_EQ(requests.back().fileName, Path("bell.TPH")) << "the sample's name offered";
        EXPECT_EQ(ReadBytes(Path(c.file)), sample);
        EXPECT_EQ(title(), base + " - " + c.file + "*");

        // The whole sample name is kept, giving bell.WAV.tph or bell.FLAC.tph, so the three cases
        // do not write to the same file.
        const std::string named = Path(std::string(c.file) + ".tph");
        Answer(named);
        u->SaveAction->trigger();
        EXPECT_EQ(ReadBytes(Path(c.file)), sample);
        EXPECT_EQ(title(), base + " - " + c.file + ".tph");
        EXPECT_EQ(form->Current().Path(), named);
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}
