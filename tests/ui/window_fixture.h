// What the window tests share: controls found by name, waiting for a window
// to take the activation, and the main window run in a folder of its own
// with the error box, the file dialogs and the replace question answered by
// the test.
#pragma once

#include "../engine/test_files.h"

#include "windows/about_window.h"
#include "windows/contributors_window.h"
#include "dialogs/error_box.h"
#include "dialogs/file_dialog.h"
#include "windows/instrument_settings_window.h"
#include "edit/program.h"
#include "dialogs/replace_question.h"
#include "desktop/current_file.h"
#include "desktop/file_commands.h"
#include "edit/oscillator_commands.h"
#include "dsp/generators.h"
#include "windows/shape_editor.h"
#include "windows/main_window.h"
#include "ui_main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tph::test {

// The control by its design name; a missing one fails the test.
template <class T>
T* Get(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(name);
    if (!c)
        ADD_FAILURE() << "no control " << name;
    return c;
}

// Changes the record or a table the way a file or another part of the
// program does, through the editor, without a step being told yet.
template <class F>
void WithRecord(Program& prog, F change)
{
    TInstrumentRec r = prog.Editor.Instrument();
    change(r);
    prog.Editor.SetRecord(r);
}

template <class F>
void WithTable(Program& prog, int osc, F change)
{
    WaveTable t = prog.Editor.Table(osc);
    change(t);
    prog.Editor.SetTable(osc, t);
}

// The mnemonic keys of `texts` (upper case), in order; a key taken twice
// fails the test, naming the text.
inline QList<QChar> DistinctMnemonics(const QStringList& texts)
{
    QList<QChar> keys;
    for (const QString& t : texts) {
        const auto amp = t.indexOf('&');
        if (amp < 0 || amp + 1 >= t.size())
            continue;
        const QChar key = t.at(amp + 1).toUpper();
        EXPECT_FALSE(keys.contains(key)) << t.toStdString();
        keys.push_back(key);
    }
    return keys;
}

// Where a window's mnemonics are: its labels' and buttons' texts.
inline QStringList LabelAndButtonTexts(const QWidget& w)
{
    QStringList texts;
    for (QLabel* l : w.findChildren<QLabel*>())
        texts << l->text();
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        texts << b->text();
    return texts;
}

// A sound that settles, so that it loops: no slide, both oscillators sines.
inline void SettleOnSines(Program& prog)
{
    WithRecord(prog, [](TInstrumentRec& r) { r.SlideOn = 0; });
    WithTable(prog, 1, [](WaveTable& t) { FillSine(t); });
    WithTable(prog, 2, [](WaveTable& t) { FillSine(t); });
}

// Activates the window and waits until the application has taken it, then
// `settleMs` more for what the platform still has queued: offscreen, a
// dialog with a parent reports itself active before its activation events
// have come.
inline bool ActivateAndWait(QWidget* w, int settleMs)
{
    w->activateWindow();
    QDeadlineTimer deadline(5000);
    while (QApplication::activeWindow() != w && !deadline.hasExpired())
        QTest::qWait(5);
    QTest::qWait(settleMs);
    return QApplication::activeWindow() == w;
}

// The four other windows, created after the main one in the program's order
// and destroyed in the reverse one.
struct SecondaryWindows {
    SecondaryWindows(Program& prog, MainWindow* main)
    {
        about = std::make_unique<AboutWindow>(main);
        prog.About = about.get();
        settaggi1 = std::make_unique<ShapeEditor>(prog, main);
        prog.Shape = settaggi1.get();
        settings = std::make_unique<InstrumentSettingsWindow>(prog, main);
        prog.InstrumentSettings = settings.get();
        form2 = std::make_unique<ContributorsWindow>(main);
        prog.Contributors = form2.get();
    }
    ~SecondaryWindows()
    {
        form2.reset();
        settings.reset();
        settaggi1.reset();
        about.reset();
    }
    SecondaryWindows(const SecondaryWindows&) = delete;
    SecondaryWindows& operator=(const SecondaryWindows&) = delete;

    std::unique_ptr<AboutWindow> about;
    std::unique_ptr<ShapeEditor> settaggi1;
    std::unique_ptr<InstrumentSettingsWindow> settings;
    std::unique_ptr<ContributorsWindow> form2;
};

// The main window as the program creates it, in a fresh current directory
// (TPHINIT.CFG is read and written there), with every error box collected in
// `errors` and every file dialog recorded in `requests` and answered from
// `answers` (none left: cancelled).
class MainWindowFixture : public ::testing::Test {
protected:
    // `inDir` runs in the new current directory before the window reads it.
    void StartMainWindow(const std::function<void()>& inDir = {})
    {
        ASSERT_TRUE(dir_.isValid());
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path().toStdString());
        if (inDir)
            inDir();
        previousHook_ = SetErrorBoxHook([this](const std::string& t) { errors.push_back(t); });
        previousDetailHook_ =
            SetErrorDetailHook([this](const std::string&, const std::string& i) { informative.push_back(i); });
        previousQuestionHook_ = SetReplaceQuestionHook([this](const std::string& t, const std::string& i) {
            questions.push_back({t, i});
            if (replaceAnswers.empty())
                return true;
            const bool a = replaceAnswers.front();
            replaceAnswers.pop_front();
            return a;
        });
        previousUnsavedHook_ = SetUnsavedQuestionHook([this](const std::string& t) {
            unsavedQuestions.push_back(t);
            if (unsavedAnswers.empty())
                return UnsavedAnswer::Discard;
            const UnsavedAnswer a = unsavedAnswers.front();
            unsavedAnswers.pop_front();
            return a;
        });
        previousRunner_ = SetFileDialogRunner([this](QWidget*, const FileDialogRequest& r) {
            requests.push_back(r);
            if (answers.empty())
                return std::optional<FileDialogChoice>{};
            std::optional<FileDialogChoice> a = answers.front();
            answers.pop_front();
            return a;
        });
        form = std::make_unique<MainWindow>(prog);
        prog.Main = form.get();
        u = form->form();
    }

    // The same with the settings in a folder of the test's own, emptied,
    // not the user's.
    void StartMainWindowWithOwnSettings()
    {
        settingsDir_.emplace();
        ASSERT_TRUE(settingsDir_->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_->path());
        QSettings().clear();
        StartMainWindow();
    }

    // The main window shown and active, as a user at the keyboard has it.
    void StartShownMainWindow()
    {
        StartMainWindow();
        if (::testing::Test::HasFatalFailure())
            return;
        form->show();
        ASSERT_TRUE(ActivateAndWait(form.get(), 20));
    }

    // Windows a test adds are destroyed before this runs.
    void TearDown() override
    {
        form.reset();
        SetErrorBoxHook(previousHook_);
        SetErrorDetailHook(previousDetailHook_);
        SetReplaceQuestionHook(previousQuestionHook_);
        SetUnsavedQuestionHook(previousUnsavedHook_);
        SetFileDialogRunner(previousRunner_);
        std::filesystem::current_path(oldCwd_);
    }

    std::string Path(const std::string& name) const
    {
        return (std::filesystem::path(dir_.path().toStdString()) / name).string();
    }

    void Answer(const std::string& name, int filter = 1) { answers.push_back(FileDialogChoice{name, filter}); }
    void Cancel() { answers.push_back(std::nullopt); }

    QTemporaryDir dir_;
    std::optional<QTemporaryDir> settingsDir_;
    std::filesystem::path oldCwd_;
    ErrorBoxHook previousHook_;
    ErrorDetailHook previousDetailHook_;
    ReplaceQuestionHook previousQuestionHook_;
    UnsavedQuestionHook previousUnsavedHook_;
    FileDialogRunner previousRunner_;

    std::vector<std::string> errors;
    std::vector<std::string> informative; // each error box's informative text
    // "… already exists. Replace it?": each question asked (main text, then
    // informative), answered from `replaceAnswers` (none left: replace).
    std::vector<std::pair<std::string, std::string>> questions;
    std::deque<bool> replaceAnswers;
    // "Save the changes …?" before closing, answered from `unsavedAnswers`
    // (none left: discard).
    std::vector<std::string> unsavedQuestions;
    std::deque<UnsavedAnswer> unsavedAnswers;
    std::deque<std::optional<FileDialogChoice>> answers;
    std::vector<FileDialogRequest> requests;
    Program prog;
    std::unique_ptr<MainWindow> form;
    Ui::MainWindow* u = nullptr;
};

} // namespace tph::test
