// Typing into the boxes of the real window, key by key as a user does: the
// text stays as typed under the caret while the record follows each
// keystroke, and what is saved is what was typed.

#include "windows/instrument_settings_window.h"
#include "core/instrument.h"
#include "files/instrument_file.h"
#include "dsp/real48.h"
#include "ui_instrument_settings_window.h"
#include "window_fixture.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tph;

namespace {

// Simulated keystrokes go to line edits of the shown windows, and each test then compares the box
// text with the slider, the live record or a saved file. TypeInto supplies the typing for the
// number boxes; Saved reads back what reached the disk, so a wrong value can't hide behind a
// correct display. Box and record may differ on purpose: leaving a box can rewrite its text while
// the record keeps the typed number.
class Typing : public test::MainWindowFixture {
protected:
    void SetUp() override { StartShownMainWindow(); }

    // Clicks into the box, selects all and types `text` a key at a time;
    // each keystroke must leave exactly the typed text, caret at its end.
    void TypeInto(QLineEdit* box, const std::string& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // Checks every prefix, for "440" first "4", then "44", then "440", so a box reformatted in
        // mid-typing fails at the key that caused it.
        for (std::size_t n = 1; n <= text.size(); ++n) {
            QTest::keyClick(box, text[n - 1]);
            EXPECT_EQ(box->text().toStdString(), text.substr(0, n));
            EXPECT_EQ(box->cursorPosition(), static_cast<int>(n));
        }
    }

    // Goes through the real save action and loads the file again. The dialog's answer has to be
    // set before the action is triggered.
    TInstrumentRec Saved(const std::string& name)
    {
        Answer(Path(name));
        u->SaveInstrumentAction->trigger();
        TInstrumentRec rec{};
        LoadInstrument(Path(name), rec);
        return rec;
    }
};

TEST_F(Typing, TypedValuesAreSavedAndTheRulesTextComesOnTab)
{
    struct Case {
        const char* box;
        const char* typed;
        // A pointer to member lets one loop check a different record field for each row.
        Real48 TInstrumentRec::*field;
        long double saved;
        const char* afterTab;
    };
    // Saved value and final text are separate expectations: "0.5" is saved as 0.5 though the box
    // then shows "1.0", and "abc" yields 32000 in both.
    const Case cases[] = {
        {"Osc1EBFreq", "440", &TInstrumentRec::Osc1Freq, 440, "440.0"},
        {"Osc2EBFreq", "440", &TInstrumentRec::Osc2Freq, 440, "440.0"},
        {"Osc1EBFreq", "220.4", &TInstrumentRec::Osc1Freq, 220.4L, "220.0"}, // as a paste shows it
        {"Osc2EBFreq", "0.5", &TInstrumentRec::Osc2Freq, 0.5L, "1.0"},
        {"Osc1EBFreq", "abc", &TInstrumentRec::Osc1Freq, 32000, "32000.0"},
        {"Osc2EBFreq", "31999", &TInstrumentRec::Osc2Freq, 31999, "31999.0"},
        {"IntMul", "3.75", &TInstrumentRec::IntMul, 3.75L, "3.75"},
        {"IntMul", "-12", &TInstrumentRec::IntMul, -12, "-12"},
        {"DivFact", "0", &TInstrumentRec::DivFact, 0.000001L, "0.000001"},
        {"DivFact", "2.5e1", &TInstrumentRec::DivFact, 25, "2.5e1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " \"" + c.typed + "\"");
        auto* box = test::Get<QLineEdit>(form.get(), c.box);
        ASSERT_NE(box, nullptr);
        TypeInto(box, c.typed);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_EQ(box->text().toStdString(), c.afterTab);
        // Each row saves under its own name, typed0.tph, typed1.tph and so on, so no row can read
        // an earlier row's file. The expected number is converted to Real48 too, as 220.4 has no
        // exact binary form.
        EXPECT_EQ(Saved("typed" + std::to_string(n++) + ".tph").*c.field, ToReal48(c.saved));
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Typing, TheSliderFollowsEachKeystrokeAndMovingItAfterwardsRewritesTheBox)
{
    TypeInto(u->Osc1EBFreq, "123");
    EXPECT_EQ(u->Osc1FreqSB->value(), 123);
    // Still in the box: a slider moved by the mouse wheel shows at once.
    u->Osc1FreqSB->setValue(300);
    EXPECT_EQ(u->Osc1EBFreq->text().toStdString(), "300.0");
    // Leaving the box must not bring the typed 123 back over the slider's 300.
    QTest::keyClick(u->Osc1EBFreq, Qt::Key_Tab);
    EXPECT_EQ(u->Osc1EBFreq->text().toStdString(), "300.0");
    EXPECT_EQ(prog.Editor.Instrument().Osc1Freq, ToReal48(300));
}

TEST_F(Typing, EnterShowsTheRulesTextAndKeepsTheFocus)
{
    TypeInto(u->Osc2EBFreq, "55");
    QTest::keyClick(u->Osc2EBFreq, Qt::Key_Return);
    EXPECT_TRUE(u->Osc2EBFreq->hasFocus());
    EXPECT_EQ(u->Osc2EBFreq->text().toStdString(), "55.0");
    EXPECT_EQ(u->Osc2FreqSB->value(), 55);
}

TEST_F(Typing, AMenuCommandAfterTypingFindsTheBoxAsTheRuleLeftIt)
{
    TypeInto(u->Osc1EBFreq, "7");
    // Triggering the action directly leaves the focus in the box, so no Tab or Enter has tidied
    // the "7" beforehand.
    u->ResetSynth1->trigger();
    EXPECT_EQ(u->Osc1EBFreq->text().toStdString(), "220.0");
    EXPECT_EQ(prog.Editor.Instrument().Osc1Freq, ToReal48(220));
}

TEST_F(Typing, AFortyFirstCharacterInTheSampleNameIsRefusedWhereTheCaretIs)
{
    InstrumentSettingsWindow settings(prog, form.get());
    prog.InstrumentSettings = &settings;
    settings.show();
    ASSERT_TRUE(test::ActivateAndWait(&settings, 20));
    QLineEdit* name = settings.form()->InstrName;
    // 19 characters plus 21 dots make exactly 40, a full box.
    const std::string forty = "Default Sample Name" + std::string(21, '.');
    name->setText(QString::fromStdString(forty));
    name->setFocus();
    name->setCursorPosition(7);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text().toStdString(), forty);
    EXPECT_EQ(name->cursorPosition(), 7);
    // Backspace removes the "t" before position 7, leaving 39 characters and room for the "x" at
    // position 6.
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text().toStdString(), "Defaulx Sample Name" + std::string(21, '.'));
    EXPECT_EQ(name->cursorPosition(), 7);
    EXPECT_EQ(prog.Editor.Instrument().InstrName.str(), name->text().toStdString());
    // The window is a local of this test, so the pointer is cleared before the window is
    // destroyed.
    prog.InstrumentSettings = nullptr;
}

} // namespace
