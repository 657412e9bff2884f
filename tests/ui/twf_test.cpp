// "Save &WaveForm..." and Tessaphon waveform files, driven through the real
// main window and shape editor: a shape made in the editor comes back whole
// through "Custom..." and through an instrument file; refused files and
// failed saves change nothing.

#include "dialogs/error_box.h"
#include "dialogs/file_dialog.h"
#include "dsp/generators.h"
#include "core/instrument.h"
#include "files/instrument_file.h"
#include "dsp/modifiers.h"
#include "edit/program.h"
#include "dsp/real48.h"
#include "windows/shape_editor.h"
#include "windows/main_window.h"
#include "files/twf_file.h"
#include "ui_shape_editor.h"
#include "ui_main_window.h"
#include "dsp/wave_kind.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

using test::Bytes;

std::string Text(QLabel* l) { return l->text().toStdString(); }

WaveTable Clamped16(WaveTable t)
{
    for (auto& v : t)
        v = std::clamp(v, -32768, 32767);
    return t;
}

const QStringList WaveSaveFilters{"Tessaphon RAW Waveform (*.TWF)", "16 Bit Signed RAW Data (*.RAW)"};

// The main window and the shape editor as the program creates them, in a
// fresh current directory, with the file dialogs and the error box answered
// by the test.
class WaveFiles : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        StartMainWindow();
        if (HasFatalFailure())
            return;
        settaggi = std::make_unique<ShapeEditor>(prog, form.get());
        prog.Shape = settaggi.get();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void TearDown() override
    {
        settaggi.reset();
        MainWindowFixture::TearDown();
    }

    // Mirror and Bell in the shape editor on oscillator `osc`, then OK.
    void MirrorAndBell(int osc)
    {
        (osc == 1 ? u->Osc1Options : u->Osc2Options)->click();
        ASSERT_TRUE(QTest::qWaitForWindowActive(settaggi.get()));
        Ui::ShapeEditor& s = *settaggi->form();
        s.MirrorButton->click();
        s.BellButton->click();
        s.DoneButton->click();
        ASSERT_FALSE(settaggi->isVisible());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Everything about an oscillator that a refused file must leave alone.
    struct OscState {
        WaveTable table;
        std::uint8_t kind;
        std::string file, label;
        bool operator==(const OscState&) const = default;
    };
    OscState State(int osc)
    {
        TInstrumentRec r = prog.Editor.Instrument();
        OscFields o = Osc(r, osc);
        return {prog.Editor.Table(osc), o.Kind, o.CustomFile.str(), Text(osc == 1 ? u->Osc1TextInfo : u->Osc2TextInfo)};
    }

    std::unique_ptr<ShapeEditor> settaggi;
};

} // namespace

TEST_F(WaveFiles, AReshapedTableComesBackWholeThroughCustom)
{
    u->Pulse1->trigger();
    WaveTable shaped = prog.Editor.Table(1);
    MirrorWave(shaped);
    BellWave(shaped);
    MirrorAndBell(1);
    ASSERT_EQ(prog.Editor.Table(1), shaped);
    prog.Editor.SetCaption(1, QStringLiteral("Bell Pulse")); // the caption that goes with it

    Answer(Path("bell"));
    u->Osc1SaveWaveformAction->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests.back().save);
    EXPECT_EQ(requests.back().filters, WaveSaveFilters);
    ASSERT_TRUE(fs::exists(Path("bell.TWF"))) << "the extension is added to a name without a dot";
    EXPECT_EQ(fs::file_size(Path("bell.TWF")), TWFFileSize);

    // Oscillator 2's item saves oscillator 2's table and label.
    u->Circular2->trigger();
    Answer(Path("circle.TWF"));
    u->Osc2SaveWaveformAction->trigger();
    EXPECT_EQ(requests.back().fileName, Path("bell.TWF")) << "the dialog offers the name last confirmed";
    {
        WaveTable t{};
        std::string caption;
        LoadTWFWave(Path("circle.TWF"), caption, t);
        EXPECT_EQ(t, prog.Editor.Table(2));
        EXPECT_EQ(caption, "Circular");
    }

    u->ResetSynth1->trigger();
    u->Sine1->trigger();
    ASSERT_NE(prog.Editor.Table(1), shaped);

    Answer(Path("bell.TWF"));
    u->Osc1CustomAction->trigger();
    EXPECT_EQ(prog.Editor.Table(1), shaped);
    EXPECT_EQ(Text(u->Osc1TextInfo), "Bell Pulse");
    EXPECT_EQ(prog.Editor.Instrument().Osc1Kind, wkCustom);
    EXPECT_EQ(prog.Editor.Instrument().Osc1CustomFile.str(), Path("bell.TWF"));

    // And into the other oscillator as well.
    Answer(Path("bell.TWF"));
    u->Osc2CustomAction->trigger();
    EXPECT_EQ(prog.Editor.Table(2), shaped);
    EXPECT_EQ(Text(u->Osc2TextInfo), "Bell Pulse");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WaveFiles, AnInstrumentUsingATWFWaveformGetsItsShapeBack)
{
    u->SawTooth2->trigger();
    MirrorAndBell(2);
    const WaveTable shaped = prog.Editor.Table(2);
    Answer(Path("saw.TWF"));
    u->Osc2SaveWaveformAction->trigger();
    Answer(Path("saw.TWF"));
    u->Osc2CustomAction->trigger();
    ASSERT_EQ(prog.Editor.Table(2), shaped);

    Answer(Path("inst.TPH"));
    u->SaveInstrumentAction->trigger();
    u->ResetSynth1->trigger();
    u->Triangular2->trigger();
    ASSERT_NE(prog.Editor.Table(2), shaped);

    Answer(Path("inst.TPH"));
    u->OpenInstrumentAction->trigger();
    EXPECT_EQ(prog.Editor.Instrument().Osc2Kind, wkCustom);
    EXPECT_EQ(prog.Editor.Table(2), shaped);
    EXPECT_EQ(Text(u->Osc2TextInfo), "Custom Wave Form"); // the kind's caption, as for any custom file

    // The same file name stored as a plain 16-bit file is read as one.
    WaveTable plain;
    FillSine(plain);
    SaveRawWave(Path("saw.TWF"), plain);
    Answer(Path("inst.TPH"));
    u->OpenInstrumentAction->trigger();
    EXPECT_EQ(prog.Editor.Table(2), plain);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WaveFiles, RawExportClampsAndLoadsBackThroughCustom)
{
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc2Param1 = ToReal48(2.0L); });
    u->Circular2->trigger();
    const WaveTable circle = prog.Editor.Table(2);
    ASSERT_EQ(*std::max_element(circle.begin(), circle.end()), 46330);

    Answer(Path("circle"), 2);
    u->Osc2SaveWaveformAction->trigger();
    ASSERT_TRUE(fs::exists(Path("circle.RAW")));
    EXPECT_EQ(fs::file_size(Path("circle.RAW")), 8820u);

    Answer(Path("circle.RAW"));
    u->Osc1CustomAction->trigger();
    EXPECT_EQ(prog.Editor.Table(1), Clamped16(circle));
    EXPECT_EQ(Text(u->Osc1TextInfo), "Custom Wave Form");
    EXPECT_EQ(prog.Editor.Instrument().Osc1CustomFile.str(), Path("circle.RAW"));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(WaveFiles, RefusedFilesChangeNothingAndSayWhy)
{
    u->Square1->trigger();
    MirrorAndBell(1);
    Answer(Path("good.TWF"));
    u->Osc1SaveWaveformAction->trigger();
    Answer(Path("good.TWF"));
    u->Osc1CustomAction->trigger();
    prog.Editor.SetCaption(1, QStringLiteral("Before"));
    const OscState before = State(1);
    ASSERT_TRUE(errors.empty()) << errors.front();

    const Bytes good = test::ReadBytes(Path("good.TWF"));
    test::WriteBytes(Path("cut.TWF"), Bytes(good.begin(), good.begin() + 9000));
    Bytes raw(8820, 0x11);
    test::WriteBytes(Path("song.TWF"), raw);
    fs::create_directories(Path("Old.TWF"));
    test::WriteBytes(Path("Old.TWF/a.raw"), raw);
    Bytes future = good;
    future[8] = 7;
    test::WriteBytes(Path("future.TWF"), future);

    struct Case {
        std::string file, error;
    } cases[] = {
        {Path("cut.TWF"), "Damaged Tessaphon waveform file"},
        {Path("song.TWF"), "Not a Tessaphon waveform file"},
        {Path("Old.TWF/a.raw"), "Not a Tessaphon waveform file"}, // a folder's ".TWF" counts too
        {Path("future.TWF"), "Unsupported Tessaphon waveform file version 7"},
        {Path("gone.TWF"), "File not found"},
        {Path("Old.TWF"), "File access denied"},
    };
    for (const Case& c : cases) {
        errors.clear();
        Answer(c.file);
        u->Osc1CustomAction->trigger();
        ASSERT_EQ(errors.size(), 1u) << c.file;
        EXPECT_EQ(errors.front(), c.error) << c.file;
        EXPECT_TRUE(State(1) == before) << c.file;
    }
}

TEST_F(WaveFiles, FailedSavesDestroyNothing)
{
    u->Pulse1->trigger();
    const Bytes old(17716, 0x42);
    test::WriteBytes(Path("keep.TWF"), old);
    test::WriteBytes(Path("keep.twf"), old);

    // A write that fails halfway, as on a full disk.
    {
        test::FileSizeLimit limit;
        ASSERT_TRUE(limit.Set(2048));
        Answer(Path("keep.TWF"));
        u->Osc1SaveWaveformAction->trigger();
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front(), "Disk full");
    EXPECT_EQ(test::ReadBytes(Path("keep.TWF")), old);

    // A Tessaphon waveform file under a name that "Custom..." would read as
    // 16-bit data is refused before anything is written.
    errors.clear();
    Answer(Path("keep.twf"));
    u->Osc1SaveWaveformAction->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front(), "The name of a Tessaphon waveform file must contain \".TWF\" in capitals");
    EXPECT_EQ(test::ReadBytes(Path("keep.twf")), old);

    // A folder for a name.
    errors.clear();
    fs::create_directories(Path("folder.RAW"));
    Answer(Path("folder.RAW"), 2);
    u->Osc1SaveWaveformAction->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front(), "File access denied");
    EXPECT_TRUE(fs::is_directory(Path("folder.RAW")));

    // Nothing half-written is left behind (the start-up wrote TPHINIT.CFG).
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path().toStdString()))
        if (e.path().filename() != "TPHINIT.CFG")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.RAW", "keep.TWF", "keep.twf"}));
}
