// The Export Options dialog and Save As Sample with its options.
#include "windows/export_options_window.h"
#include "dsp/generators.h"
#include "core/instrument.h"
#include "formats/containers/sfz.h"
#include "formats/export_format.h"
#include "formats/sample_writers.h"
#include "ui_export_options_window.h"
#include "window_fixture.h"
#include "zones/zone_writer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace tph;
using tph::test::Bytes;
using tph::test::Le32;

namespace {

class ExportOptionsWindowTest : public tph::test::MainWindowFixture {
protected:
    void SetUp() override
    {
        StartMainWindowWithOwnSettings();
        test::SettleOnSines(prog);
    }

    Ui::ExportOptionsWindow& Dialog()
    {
        u->ExportOptions1->trigger();
        return *form->ExportOptions().form();
    }
    void Ok(Ui::ExportOptionsWindow& d) { d.ButtonBox->button(QDialogButtonBox::Ok)->click(); }

};

} // namespace

TEST_F(ExportOptionsWindowTest, TheMenuItemHasAMnemonicOfItsOwn)
{
    EXPECT_EQ(u->ExportOptions1->text(), "&Export Options...");
    QStringList texts;
    for (QAction* a : u->File1->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_TRUE(test::DistinctMnemonics(texts).contains('E'));
}

TEST_F(ExportOptionsWindowTest, SaveAsSampleWritesWhatTheDialogSays)
{
    Ui::ExportOptionsWindow& d = Dialog();
    EXPECT_TRUE(form->ExportOptions().isVisible());
    d.RateBox->setValue(22050);
    d.BitsBox->setCurrentIndex(1);
    d.LoopBox->setCurrentIndex(1);
    d.TuneBox->setCurrentIndex(1);
    Ok(d);
    EXPECT_FALSE(form->ExportOptions().isVisible());

    Answer(Path("loop"), 3);
    u->SaveSampleAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The engine's own file for the same instrument and options.
    ExportFormat f;
    f.Rate = 22050;
    f.Bits = 8;
    f.Loop.Mode = LoopMode::Auto;
    f.Tune.Mode = TuneMode::Auto;
    WriteSampleFile(Path("engine.wav"), f, prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
    const Bytes wav = tph::test::ReadBytes(Path("loop.WAV"));
    EXPECT_EQ(wav, tph::test::ReadBytes(Path("engine.wav")));
    EXPECT_EQ(Le32(wav, 24), 22050u);
    EXPECT_EQ(wav.at(34), 8);

    // A headerless file leaves out the loop and tuning it cannot hold.
    Answer(Path("plain"), 1);
    u->SaveSampleAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    f.Container = SampleContainer::Raw;
    f.Loop = {};
    f.Tune = {};
    WriteSampleFile(Path("engine.raw"), f, prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
    EXPECT_EQ(tph::test::ReadBytes(Path("plain.RAW")), tph::test::ReadBytes(Path("engine.raw")));
}

TEST_F(ExportOptionsWindowTest, OptionsAreRememberedWithTheSettings)
{
    Ui::ExportOptionsWindow& d = Dialog();
    d.RateBox->setValue(48000);
    d.BitsBox->setCurrentIndex(1);
    d.DitherBox->setChecked(true);
    d.LoopBox->setCurrentIndex(2);
    d.LoopStart->setValue(100);
    d.LoopEnd->setValue(900);
    d.TuneBox->setCurrentIndex(2);
    d.TuneNote->setText("a#3");
    Ok(d);
    // A later run of the program starts from them.
    ExportOptionsWindow later;
    const ExportFormat& f = later.Format();
    EXPECT_EQ(f.Rate, 48000);
    EXPECT_EQ(f.Bits, 8);
    EXPECT_TRUE(f.Dither);
    EXPECT_EQ(f.Loop, (LoopRequest{LoopMode::Points, 100, 900}));
    EXPECT_EQ(f.Tune, (TuneRequest{TuneMode::Note, 58}));
    EXPECT_EQ(later.form()->TuneNote->text(), "A#3");
    // Junk in the settings file is the default again.
    QSettings s;
    s.setValue("Export/Rate", "fast");
    s.setValue("Export/Loop", "9:1");
    s.sync();
    ExportOptionsWindow junk;
    EXPECT_EQ(junk.Format().Rate, 44100);
    EXPECT_EQ(junk.Format().Loop.Mode, LoopMode::Off);
}

TEST_F(ExportOptionsWindowTest, StoredLoopPointsBeyond32BitsAreShownAndKeptAsTheyAre)
{
    QSettings().setValue("Export/Loop", "4294967296:4294967297");
    ExportOptionsWindow w;
    EXPECT_EQ(w.form()->LoopStart->value(), 4294967296);
    EXPECT_EQ(w.form()->LoopEnd->value(), 4294967297);
    EXPECT_EQ(w.form()->LoopStart->text(), "4294967296");
    w.form()->ButtonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(w.Format().Loop.Points.Start, 4294967296);
    EXPECT_EQ(QSettings().value("Export/Loop").toString(), "4294967296:4294967297");

    // The box itself: typed digits up to the largest number taken, steps
    // that stop at its ends.
    WholeNumberBox& box = *w.form()->LoopEnd;
    box.selectAll();
    QTest::keyClicks(&box, "999999999999999999");
    EXPECT_EQ(box.value(), MaxOptionNumber);
    box.stepBy(5);
    EXPECT_EQ(box.value(), MaxOptionNumber);
    box.setValue(3);
    box.stepBy(-10);
    EXPECT_EQ(box.value(), 1);
    for (const char* junk : {"1000000000000000000", "-5", "12a", " 7"}) {
        QString text = QString::fromLatin1(junk);
        int pos = 0;
        EXPECT_EQ(box.validate(text, pos), QValidator::Invalid) << junk;
    }
}

TEST_F(ExportOptionsWindowTest, BadChoicesAreSaidAndNotTaken)
{
    Ui::ExportOptionsWindow& d = Dialog();
    d.TuneBox->setCurrentIndex(2);
    d.TuneNote->setText("H-4");
    Ok(d);
    EXPECT_TRUE(form->ExportOptions().isVisible());
    EXPECT_TRUE(d.ProblemLabel->text().contains("H-4"));
    EXPECT_EQ(form->ExportOptions().Format().Tune.Mode, TuneMode::Fixed);

    d.TuneBox->setCurrentIndex(0);
    d.LoopBox->setCurrentIndex(2);
    d.LoopStart->setValue(500);
    d.LoopEnd->setValue(300);
    Ok(d);
    EXPECT_TRUE(form->ExportOptions().isVisible());
    EXPECT_EQ(form->ExportOptions().Format().Loop.Mode, LoopMode::Off);

    // Cancel puts the confirmed options back into the controls.
    d.ButtonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.LoopBox->currentIndex(), 0);

    // Saving fails with the error box saying why, and writes nothing.
    auto failsToSave = [&](const char* name, const char* why) {
        const std::size_t before = errors.size();
        Answer(Path(name), 2);
        u->SaveSampleAction->trigger();
        ASSERT_EQ(errors.size(), before + 1) << name;
        EXPECT_NE(errors.back().find(why), std::string::npos) << errors.back();
        EXPECT_FALSE(std::filesystem::exists(Path(std::string(name) + ".XI")));
    };
    // A loop past the sample's end.
    d.LoopBox->setCurrentIndex(2);
    d.LoopStart->setValue(0);
    d.LoopEnd->setValue(10000000);
    Ok(d);
    failsToSave("far", "past the end");
    // 2^31 values, one more than a 32-bit count holds: the box counts them all.
    const Real48 length = prog.Editor.Instrument().SampleLength;
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = ToReal48(48695.774308L); });
    d.LoopEnd->setValue(2147483649);
    Ok(d);
    failsToSave("vast", "(2147483648 values)");
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SampleLength = length; });
    // An auto loop of a sound that never settles.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.SlideOn = 1; });
    d.LoopBox->setCurrentIndex(1);
    Ok(d);
    failsToSave("slide", "does not settle");
    // An auto tuning of a sound with no clear pitch: one level and nothing
    // that repeats (a duty cycle that never goes low at this period).
    d.LoopBox->setCurrentIndex(0);
    d.TuneBox->setCurrentIndex(1);
    Ok(d);
    test::WithRecord(prog, [&](TInstrumentRec& r) {
        r.SlideOn = 0;
        r.Osc1Ampl = ToReal48(0);
    });
    test::WithTable(prog, 2, [](WaveTable& t) { t.fill(20000); });
    failsToSave("flat", "no clear pitch");
}

TEST_F(ExportOptionsWindowTest, TrimNormaliseAndTheOneShotNote)
{
    Ui::ExportOptionsWindow& d = Dialog();
    EXPECT_EQ(d.TrimBox->text(), "Tr&im silent end");
    EXPECT_FALSE(d.NormaliseLevel->isEnabled());
    d.TrimBox->setChecked(true);
    d.NormaliseBox->setChecked(true);
    EXPECT_TRUE(d.NormaliseLevel->isEnabled());
    d.NormaliseLevel->setValue(-3);
    d.LoopBox->setCurrentIndex(1);
    Ok(d);
    ExportOptionsWindow later;
    EXPECT_TRUE(later.Format().Trim);
    EXPECT_EQ(later.Format().Normalise, -3.0);

    // A sound that dies away: saved whole, without a loop, and a note says so.
    test::WithRecord(prog, [&](TInstrumentRec& r) {
        r.Osc2EnvOn = 1;
        r.Osc2Attack = 0;
        r.Osc2Decay = 100;
    });
    EXPECT_EQ(form->findChild<QMessageBox*>(QStringLiteral("ExportNote")), nullptr);
    Answer(Path("once"), 2);
    u->SaveSampleAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto* note = form->findChild<QMessageBox*>(QStringLiteral("ExportNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains("one-shot"));
    ExportFormat f = later.Format();
    f.Container = SampleContainer::XI;
    const WrittenSample w =
        WriteSampleFile(Path("engine.xi"), f, prog.Editor.Instrument(), prog.Editor.Table(1), prog.Editor.Table(2));
    EXPECT_TRUE(w.OneShot);
    EXPECT_FALSE(w.Loop);
    EXPECT_EQ(tph::test::ReadBytes(Path("once.XI")), tph::test::ReadBytes(Path("engine.xi")));
}

TEST_F(ExportOptionsWindowTest, ZonesAreOffUntilChosenAndRememberedWithTheOptions)
{
    Ui::ExportOptionsWindow& d = Dialog();
    // Settings from before zones: none.
    EXPECT_FALSE(d.ZonesGroup->isChecked());
    EXPECT_FALSE(d.ZoneFrom->isEnabled());
    EXPECT_FALSE(form->ExportOptions().Format().Zones.On());
    EXPECT_EQ(d.ZoneStep->value(), DefaultZoneStep);
    EXPECT_EQ(d.ZoneStep->minimum(), MinZoneStep);
    EXPECT_EQ(d.ZoneStep->maximum(), MaxZoneStep);

    d.ZonesGroup->setChecked(true);
    EXPECT_TRUE(d.ZoneFrom->isEnabled());
    d.ZoneFrom->setText("c-3");
    d.ZoneTo->setText("Db6");
    d.ZoneStep->setValue(12);
    EXPECT_EQ(d.ZoneCount->text(), "4 zones, C-3 to C-6");
    Ok(d);
    EXPECT_EQ(form->ExportOptions().Format().Zones, ZoneRange(48, 85, 12));
    {
        ExportOptionsWindow later;
        EXPECT_EQ(later.Format().Zones, ZoneRange(48, 85, 12));
        EXPECT_TRUE(later.form()->ZonesGroup->isChecked());
        EXPECT_EQ(later.form()->ZoneFrom->text(), "C-3");
        EXPECT_EQ(later.form()->ZoneTo->text(), "C#6");
        EXPECT_EQ(later.form()->ZoneStep->value(), 12);
    }

    // Off, they keep their range for the next time they are turned on.
    d.ZonesGroup->setChecked(false);
    Ok(d);
    EXPECT_FALSE(form->ExportOptions().Format().Zones.On());
    {
        ExportOptionsWindow later;
        EXPECT_FALSE(later.Format().Zones.On());
        EXPECT_FALSE(later.form()->ZonesGroup->isChecked());
        EXPECT_EQ(later.form()->ZoneFrom->text(), "C-3");
        EXPECT_EQ(later.form()->ZoneStep->value(), 12);
    }

    // Junk in the settings is the default range, and no zones.
    QSettings s;
    s.setValue("Export/Zones", "maybe");
    s.setValue("Export/ZoneFrom", "X-1");
    s.setValue("Export/ZoneStep", "25");
    s.sync();
    ExportOptionsWindow junk;
    EXPECT_FALSE(junk.Format().Zones.On());
    EXPECT_EQ(junk.Zones(), ZoneChoice{});
    // A plan stored by another part of the program comes back as its range.
    ExportFormat f;
    f.Zones = ZoneRange(40, 70, 5);
    StoreExportFormat(s, f);
    EXPECT_EQ(LoadExportFormat(s).Zones, f.Zones);
    EXPECT_EQ(LoadZoneChoice(s), (ZoneChoice{true, 40, 70, 5}));
}

TEST_F(ExportOptionsWindowTest, BadZoneNotesAreSaidAndNotTaken)
{
    Ui::ExportOptionsWindow& d = Dialog();
    d.ZonesGroup->setChecked(true);
    struct Case {
        const char* from;
        const char* to;
        const char* said;
    };
    const Case cases[] = {
        {"H-2", "C-7", "\"H-2\" is no note"},
        {"C-2", "", "\"\" is no note"},
        {"C-7", "C-2", "C-7 lies above C-2"},
    };
    for (const Case& c : cases) {
        d.ZoneFrom->setText(c.from);
        d.ZoneTo->setText(c.to);
        EXPECT_TRUE(d.ZoneCount->text().contains(c.said)) << d.ZoneCount->text().toStdString();
        Ok(d);
        EXPECT_TRUE(form->ExportOptions().isVisible()) << c.from;
        EXPECT_TRUE(d.ProblemLabel->text().contains(c.said)) << d.ProblemLabel->text().toStdString();
        EXPECT_FALSE(form->ExportOptions().Format().Zones.On()) << c.from;
    }
    // With the zones off the wrong boxes stand in nobody's way.
    d.ZonesGroup->setChecked(false);
    EXPECT_TRUE(d.ZoneCount->text().isEmpty());
    Ok(d);
    EXPECT_FALSE(form->ExportOptions().isVisible());
    EXPECT_EQ(form->ExportOptions().Zones(), ZoneChoice{});
    // More zones than a container holds is said before any saving.
    d.ZonesGroup->setChecked(true);
    d.ZoneFrom->setText("C-0");
    d.ZoneTo->setText("G-9");
    d.ZoneStep->setValue(1);
    EXPECT_TRUE(d.ZoneCount->text().startsWith("116 zones, C-0 to G-9; too many for "))
        << d.ZoneCount->text().toStdString();
    for (const ContainerFacts& c : Containers()) {
        if (c.Zones && c.Zones->MaxZones() < 116) {
            EXPECT_TRUE(d.ZoneCount->text().contains(QString::fromLatin1(c.Name).toUpper() + " (" +
                                                     QString::number(c.Zones->MaxZones()) + ")"))
                << c.Name;
        }
    }
    d.ButtonBox->button(QDialogButtonBox::Cancel)->click();
    // One note is one zone.
    u->ExportOptions1->trigger();
    d.ZonesGroup->setChecked(true);
    d.ZoneFrom->setText("A-4");
    d.ZoneTo->setText("A-4");
    EXPECT_EQ(d.ZoneCount->text(), "1 zone, at A-4");
    Ok(d);
    EXPECT_EQ(form->ExportOptions().Format().Zones.Notes, std::vector<int>{69});
}

TEST_F(ExportOptionsWindowTest, EveryMnemonicInTheDialogIsItsOwn)
{
    Ui::ExportOptionsWindow& d = Dialog();
    const QStringList texts = test::LabelAndButtonTexts(form->ExportOptions()) << d.ZonesGroup->title();
    EXPECT_TRUE(test::DistinctMnemonics(texts).contains('Z'));
}

namespace {

// Every file under `root`, by its path from there, with its bytes.
std::map<std::string, Bytes> Tree(const std::string& root)
{
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), root).string()] = tph::test::ReadBytes(e.path().string());
    return files;
}

} // namespace

TEST_F(ExportOptionsWindowTest, SaveAsSampleOffersEveryContainerAndWritesWhatTheEngineDoesWithZones)
{
    QStringList filters;
    for (const ContainerFacts& c : Containers())
        filters << QString::fromStdString(DialogFilter(c));
    EXPECT_EQ(form->Files().RAWSave.Filters(), filters);

    Ui::ExportOptionsWindow& d = Dialog();
    d.LoopBox->setCurrentIndex(1);
    d.TuneBox->setCurrentIndex(1);
    d.ZonesGroup->setChecked(true);
    d.ZoneFrom->setText("C-3");
    d.ZoneTo->setText("C-5");
    d.ZoneStep->setValue(12);
    Ok(d);
    const ExportFormat& f = form->ExportOptions().Format();
    ASSERT_EQ(f.Zones.Notes, (std::vector<int>{48, 60, 72}));
    // A typed extension picks its container whatever the filter; each file
    // (with what it names beside it) is the engine's.
    for (const ContainerFacts& c : Containers()) {
        SCOPED_TRACE(c.Name);
        const std::string name = std::string("pad") + c.Extension;
        const std::string window = Path(std::string("window-") + c.Name);
        const std::string engine = Path(std::string("engine-") + c.Name);
        std::filesystem::create_directories(window);
        std::filesystem::create_directories(engine);
        Answer(window + "/" + name, c.Container == Containers().front().Container ? 2 : 1);
        u->SaveSampleAction->trigger();
        ASSERT_TRUE(errors.empty()) << errors.front();
        WriteSampleFile(engine + "/" + name, HeldBy(c.Container, f), prog.Editor.Instrument(), prog.Editor.Table(1),
                        prog.Editor.Table(2));
        const auto written = Tree(window);
        EXPECT_FALSE(written.empty());
        EXPECT_TRUE(written == Tree(engine));
        if (c.Container == SampleContainer::Sfz) {
            EXPECT_EQ(written.size(), 4u); // the text and a WAVE for each zone
        }
    }
    // SFZ and SoundFont 2 are among them, as containers of zones.
    for (const char* name : {"sfz", "sf2"}) {
        const auto c = ContainerNamed(name);
        ASSERT_TRUE(c.has_value()) << name;
        EXPECT_NE(FactsOf(*c).Zones, nullptr) << name;
        EXPECT_TRUE(filters.contains(QString::fromStdString(DialogFilter(FactsOf(*c))))) << name;
    }
}

TEST_F(ExportOptionsWindowTest, ZonesThatCannotBeMadeAreToldAfterTheOthersAreWritten)
{
    // Oscillator 1 above oscillator 2, whose period gives the pitch: at G-9
    // it would leave the controls' range.
    test::WithRecord(prog, [&](TInstrumentRec& r) { r.Osc1Freq = ToReal48(300); });
    Ui::ExportOptionsWindow& d = Dialog();
    d.ZonesGroup->setChecked(true);
    d.ZoneFrom->setText("G-5");
    d.ZoneTo->setText("G-9");
    d.ZoneStep->setValue(24);
    Ok(d);
    std::filesystem::create_directories(Path("kit"));
    Answer(Path("kit/lead.sfz"), 1);
    u->SaveSampleAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto* note = form->findChild<QMessageBox*>(QStringLiteral("ExportNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().startsWith("1 of the zones could not be made, the other 2 are written:\nzone G-9: "))
        << note->text().toStdString();
    EXPECT_TRUE(note->text().contains("oscillator 1")) << note->text().toStdString();
    // The text and a sample for each zone made.
    EXPECT_EQ(Tree(Path("kit")).size(), 3u);
}

// With its zones and notes the dialog is taller than a window's first size
// (two thirds of the screen) once gave it: every row got squeezed.
TEST_F(ExportOptionsWindowTest, TheDialogOpensAsTallAsItsWrappedNotesNeed)
{
    ExportOptionsWindow w;
    ASSERT_TRUE(w.layout()->hasHeightForWidth());
    EXPECT_GE(w.height(), w.layout()->totalHeightForWidth(w.width()));
    EXPECT_GE(w.form()->RateBox->height(), w.form()->RateBox->minimumSizeHint().height());
}

namespace {

// The paths after "sample=" in an SFZ text, as written there.
std::vector<std::string> SfzSamplePaths(const std::string& sfz)
{
    std::vector<std::string> paths;
    std::ifstream in(sfz);
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find(" sample="); at != std::string::npos)
            paths.push_back(line.substr(at + 8));
    return paths;
}

// The values of a 16-bit mono WAVE file's data chunk.
std::vector<std::int32_t> WaveValues(const Bytes& b)
{
    for (std::size_t at = 12; at + 8 <= b.size(); at += 8 + ((Le32(b, at + 4) + 1) & ~1u)) {
        if (std::string(b.begin() + at, b.begin() + at + 4) != "data")
            continue;
        std::vector<std::int32_t> values;
        for (std::size_t i = at + 8; i + 1 < at + 8 + Le32(b, at + 4); i += 2)
            values.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
        return values;
    }
    ADD_FAILURE() << "no data chunk";
    return {};
}

// A FLAC file's values as libFLAC decodes them, its MD5 checked; nullopt
// when it does not decode.
std::optional<std::vector<std::int32_t>> FlacValues(const std::string& path)
{
    std::vector<std::int32_t> values;
    bool failed = false;
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking(d, true);
    auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[],
                    void* client) {
        auto* v = static_cast<std::vector<std::int32_t>*>(client);
        v->insert(v->end(), buffer[0], buffer[0] + frame->header.blocksize);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    if (FLAC__stream_decoder_init_file(d, path.c_str(), write, nullptr, error, &values) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_stream(d) ||
        FLAC__stream_decoder_get_state(d) != FLAC__STREAM_DECODER_END_OF_STREAM)
        failed = true;
    if (!FLAC__stream_decoder_finish(d)) // false when the values' MD5 differs
        failed = true;
    FLAC__stream_decoder_delete(d);
    if (failed)
        return std::nullopt;
    return values;
}

} // namespace

TEST_F(ExportOptionsWindowTest, SfzSamplesAreTheKindChosenRememberedAndWaveUnlessChosen)
{
    Ui::ExportOptionsWindow& d = Dialog();
    QComboBox& box = *d.SfzSamplesBox;
    ASSERT_EQ(box.count(), static_cast<int>(std::size(SfzSampleContainers)));
    EXPECT_EQ(box.currentData().toInt(), static_cast<int>(SampleContainer::Wave));
    // An SFZ holds samples with the zones off too.
    EXPECT_TRUE(box.isEnabled());
    d.ZonesGroup->setChecked(true);
    EXPECT_TRUE(box.isEnabled());
    d.ZoneFrom->setText("C-3");
    d.ZoneTo->setText("C-5");
    d.ZoneStep->setValue(12);
    d.LoopBox->setCurrentIndex(1);
    Ok(d);
    EXPECT_EQ(form->ExportOptions().Format().SfzSamples, SampleContainer::Wave);
    EXPECT_FALSE(QSettings().contains("Export/SfzSamples")); // the settings as they were

    // Left at WAVE: the files an SFZ always had.
    auto save = [&](const std::string& folder) {
        std::filesystem::create_directories(Path(folder));
        Answer(Path(folder + "/pad.sfz"), 1);
        u->SaveSampleAction->trigger();
        EXPECT_TRUE(errors.empty()) << errors.front();
        return Tree(Path(folder));
    };
    auto engine = [&](const std::string& folder, SampleContainer samples) {
        ExportFormat f = HeldBy(SampleContainer::Sfz, form->ExportOptions().Format());
        f.SfzSamples = samples;
        std::filesystem::create_directories(Path(folder));
        WriteSampleFile(Path(folder + "/pad.sfz"), f, prog.Editor.Instrument(), prog.Editor.Table(1),
                        prog.Editor.Table(2));
        return Tree(Path(folder));
    };
    const auto wave = save("wav");
    EXPECT_EQ(wave.size(), 4u);
    EXPECT_TRUE(wave == engine("engine-wav", SampleContainer::Wave));
    const std::vector<std::string> wavePaths = SfzSamplePaths(Path("wav/pad.sfz"));
    ASSERT_EQ(wavePaths.size(), 3u);

    for (const SampleContainer samples : {SampleContainer::Flac, SampleContainer::Ogg}) {
        const std::string name = ContainerName(samples);
        SCOPED_TRACE(name);
        u->ExportOptions1->trigger();
        box.setCurrentIndex(box.findData(static_cast<int>(samples)));
        Ok(d);
        const auto written = save(name);
        EXPECT_TRUE(written == engine("engine-" + name, samples));
        // The text names a file of that kind for every zone, in the folder beside it.
        const std::vector<std::string> paths = SfzSamplePaths(Path(name + "/pad.sfz"));
        ASSERT_EQ(paths.size(), wavePaths.size());
        EXPECT_EQ(written.size(), paths.size() + 1);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(std::filesystem::path(paths[i]).replace_extension(".wav"), wavePaths[i]);
            EXPECT_EQ(std::filesystem::path(paths[i]).extension(), ContainerExtension(samples));
            EXPECT_TRUE(written.count(paths[i])) << paths[i];
        }
        // Lossless: each FLAC decodes to its zone's WAVE values.
        if (samples == SampleContainer::Flac) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const auto values = FlacValues(Path(name + "/" + paths[i]));
                ASSERT_TRUE(values.has_value()) << paths[i];
                EXPECT_EQ(*values, WaveValues(wave.at(wavePaths[i]))) << paths[i];
            }
        }
        // A later run of the program starts from the choice.
        ExportOptionsWindow later;
        EXPECT_EQ(later.Format().SfzSamples, samples);
        EXPECT_EQ(later.form()->SfzSamplesBox->currentData().toInt(), static_cast<int>(samples));
    }

    // Other files than an SFZ are as they were, whatever the choice.
    Answer(Path("one.wav"), 1);
    u->SaveSampleAction->trigger();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ExportFormat plain = HeldBy(SampleContainer::Wave, form->ExportOptions().Format());
    EXPECT_EQ(plain.SfzSamples, SampleContainer::Wave);
    WriteSampleFile(Path("engine-one.wav"), plain, prog.Editor.Instrument(), prog.Editor.Table(1),
                    prog.Editor.Table(2));
    EXPECT_EQ(tph::test::ReadBytes(Path("one.wav")), tph::test::ReadBytes(Path("engine-one.wav")));

    // Back to WAVE: the setting goes and the samples are WAVE again.
    u->ExportOptions1->trigger();
    box.setCurrentIndex(box.findData(static_cast<int>(SampleContainer::Wave)));
    Ok(d);
    EXPECT_FALSE(QSettings().contains("Export/SfzSamples"));
    EXPECT_TRUE(save("wav-again") == wave);

    // What the settings hold beyond an SFZ's sample kinds is WAVE.
    const std::pair<const char*, SampleContainer> stored[] = {
        {"FLAC", SampleContainer::Flac}, {"ogg", SampleContainer::Ogg}, {"xi", SampleContainer::Wave},
        {"sfz", SampleContainer::Wave},  {"mp3", SampleContainer::Wave}, {"", SampleContainer::Wave},
    };
    for (const auto& [text, kind] : stored) {
        QSettings().setValue("Export/SfzSamples", text);
        ExportOptionsWindow w;
        EXPECT_EQ(w.Format().SfzSamples, kind) << text;
        EXPECT_EQ(w.form()->SfzSamplesBox->currentData().toInt(), static_cast<int>(kind)) << text;
    }
}
