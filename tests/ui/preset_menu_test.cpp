// File > Presets: the library by kind, found where the program's data is,
// each entry opening its preset as File > Open Instrument would.

#include "desktop/preset_menu.h"
#include "menus/edit_menu.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

const fs::path kSourcePresets = fs::path(TPH_SOURCE_DIR) / "presets";

class PresetMenuTest : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        QSettings().remove(QStringLiteral("RecentInstruments"));
        StartMainWindow();
    }

    QMenu* Presets() const { return test::Get<QMenu>(form.get(), "Presets"); }

    // The kind submenus as the user sees them when the menu opens.
    std::vector<QMenu*> Kinds() const
    {
        emit Presets()->aboutToShow();
        std::vector<QMenu*> kinds;
        for (QAction* a : Presets()->actions())
            if (a->menu())
                kinds.push_back(a->menu());
        return kinds;
    }

    test::Bytes Record() const
    {
        test::Bytes b(sizeof prog.Editor.Instrument());
        std::memcpy(b.data(), &prog.Editor.Instrument(), sizeof prog.Editor.Instrument());
        return b;
    }
};

std::set<std::string> SourceLibrary()
{
    std::set<std::string> found;
    for (const auto& kind : fs::directory_iterator(kSourcePresets))
        if (kind.is_directory())
            for (const auto& f : fs::directory_iterator(kind.path()))
                if (f.path().extension() == ".tph")
                    found.insert(kind.path().filename().string() + "/" + f.path().filename().string());
    return found;
}

QChar Mnemonic(const QString& text)
{
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp + 1 < text.size() ? text.at(amp + 1).toLower() : QChar();
}

TEST_F(PresetMenuTest, StandsBeforeOpenWithKindsAndMnemonicsThatDoNotClash)
{
    const QList<QAction*> items = u->File1->actions();
    const qsizetype open = items.indexOf(u->OpenInstrumentAction);
    ASSERT_GE(open, 1);
    EXPECT_EQ(items[open - 1]->menu(), Presets());
    EXPECT_EQ(Presets()->title(), QStringLiteral("&Presets"));
    QList<QChar> file;
    for (QAction* a : items)
        if (!Mnemonic(a->text()).isNull())
            file << Mnemonic(a->text());
    EXPECT_EQ(file.count(QLatin1Char('p')), 1);

    QStringList titles;
    QList<QChar> kinds;
    for (QMenu* kind : Kinds()) {
        titles << kind->title();
        kinds << Mnemonic(kind->title());
        QList<QChar> entries;
        for (QAction* entry : kind->actions()) {
            ASSERT_FALSE(Mnemonic(entry->text()).isNull()) << entry->text().toStdString();
            entries << Mnemonic(entry->text());
        }
        EXPECT_EQ(QSet<QChar>(entries.begin(), entries.end()).size(), entries.size()) << kind->title().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"&Bass", "&Lead", "&Pad", "&Organ", "Pl&uck", "B&ell", "Pe&rcussion", "E&ffect"}));
    EXPECT_EQ(QSet<QChar>(kinds.begin(), kinds.end()).size(), kinds.size());
}

TEST_F(PresetMenuTest, ListsTheWholeLibraryFromTheDataFolderBesideTheProgram)
{
    // The build tree has the installed layout: bin/../share/tessaphon/presets.
    const QString folder = PresetMenu::Folder();
    EXPECT_EQ(folder, QDir(QCoreApplication::applicationDirPath() + "/../share/tessaphon/presets").canonicalPath());
    std::set<std::string> listed;
    for (QMenu* kind : Kinds())
        for (QAction* entry : kind->actions()) {
            const QString path = entry->data().toString();
            listed.insert(QDir(folder).relativeFilePath(path).toStdString());
        }
    EXPECT_EQ(listed, SourceLibrary());
    EXPECT_GE(listed.size(), 20u);
}

// Each entry opens its file: the record is the file's bytes (no control
// moves a value off the stored one), the step is undoable as an Open, Save
// leaves the preset alone, and the sample the window saves is the
// command-line renderer's.
TEST_F(PresetMenuTest, EveryEntryOpensItsPresetAsOpenInstrumentWould)
{
#ifndef TPH_RENDER_PROGRAM
    GTEST_SKIP() << "built without tessaphon-render";
#else
    int opened = 0;
    for (QMenu* kind : Kinds())
        for (QAction* entry : kind->actions()) {
            const std::string path = entry->data().toString().toStdString();
            SCOPED_TRACE(path);
            u->ResetSynth1->trigger();
            entry->trigger();
            QApplication::processEvents();
            ASSERT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(Record(), test::ReadBytes(path));
            EXPECT_EQ(form->Files().InstrumentOpen.FileName, path);
            EXPECT_EQ(form->Edit()->UndoAction()->text(), QStringLiteral("&Undo Open Instrument"));
            // Named in the title as any file opened is.
            EXPECT_TRUE(form->windowTitle().endsWith(" - " + QFileInfo(entry->data().toString()).fileName()))
                << form->windowTitle().toStdString();
            // Save asks for a name (cancelled here) instead of writing over the preset.
            const std::size_t asked = requests.size();
            u->SaveAction->trigger();
            EXPECT_EQ(requests.size(), asked + 1);
            EXPECT_EQ(Record(), test::ReadBytes(path));

            Answer(Path("window.wav"), 3);
            u->SaveSampleAction->trigger();
            ASSERT_TRUE(errors.empty()) << errors.front();
            const std::string cmd = std::string(TPH_RENDER_PROGRAM) + " '" + path + "' " + Path("cli.wav");
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            EXPECT_TRUE(test::ReadBytes(Path("window.wav")) == test::ReadBytes(Path("cli.wav")));
            ++opened;
        }
    EXPECT_EQ(opened, static_cast<int>(SourceLibrary().size()));
#endif
}

// Reopened from the recent list a preset is still one: Save asks for a name.
TEST_F(PresetMenuTest, APresetReopenedFromTheRecentListIsNotSavedOverEither)
{
    QAction* preset = Kinds().front()->actions().front();
    const std::string path = preset->data().toString().toStdString();
    const test::Bytes bytes = test::ReadBytes(path);
    preset->trigger();
    u->ResetSynth1->trigger();
    QMenu* recent = test::Get<QMenu>(form.get(), "OpenRecent");
    emit recent->aboutToShow();
    ASSERT_FALSE(recent->actions().isEmpty());
    recent->actions().front()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(Record(), bytes);
    u->O1AmplSB->setValue(u->O1AmplSB->value() + 1);
    const std::size_t asked = requests.size();
    u->SaveAction->trigger();
    EXPECT_EQ(requests.size(), asked + 1);
    EXPECT_EQ(test::ReadBytes(path), bytes);
}

} // namespace
