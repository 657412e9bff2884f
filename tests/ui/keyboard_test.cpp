// The real windows from the keyboard and at a glance: the tab order, scroll
// bars and buttons worked by keys, and text a user can read and understand.

#include "windows/about_window.h"
#include "windows/contributors_window.h"
#include "windows/export_options_window.h"
#include "windows/instrument_settings_window.h"
#include "windows/shape_editor.h"
#include "ui_instrument_settings_window.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tph;

namespace {

// Sends key events to the shown main window and to the windows it opens, then checks focus,
// control values and the record in prog.Editor. Further tests read fonts, tooltips, menu items and
// window flags, which need no keys. Extra windows are local objects with form as parent, so they
// are gone before form is, and form's child searches find their widgets too.
class Keyboard : public test::MainWindowFixture {
protected:
    void SetUp() override { StartShownMainWindow(); }

    std::string Focused() const
    {
        QWidget* w = QApplication::focusWidget();
        // A readable word in place of a null pointer, so lost focus shows up as a plain mismatch
        // in the lists.
        return w ? w->objectName().toStdString() : "(none)";
    }
};

TEST_F(Keyboard, TabGoesThroughEveryControlInReadingOrderAndShiftTabBack)
{
    const std::vector<std::string> order = {
        "O1AmplSB", "Osc1FreqSB", "Osc1EBFreq", "Osc1Options", "Copy1to2", "Copy2to1", "SwapOscil",
        "O2AmplSB", "Osc2FreqSB", "Osc2EBFreq", "Osc2Options",
        "O1EnvCBox", "O1AttackSB", "O1DecaySB", "O2EnvCBox", "O2AttackSB", "O2DecaySB",
        "SmoCBox", "SmoPower", "PPCBox", "PPPowSB", "PinchThresholdSlider", "SlideEnabledBox", "SliRatio", "SliMode",
        "OverDriveSB", "AttenuateSB", "AAutoSync", "IntMul", "DivFact", "PlayButton", "StopButton"};
    u->O1AmplSB->setFocus();
    ASSERT_EQ(Focused(), order.front());
    std::vector<std::string> forward{Focused()};
    // As many Tabs as there are controls: the last one must lead from StopButton back to the
    // first, so the list has one entry more than order.
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The key goes to whatever has the focus now; a fixed widget would test one hop again and
        // again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.push_back(Focused());
    }
    std::vector<std::string> expected = order;
    expected.push_back(order.front()); // round again
    EXPECT_EQ(forward, expected);

    // The forward round ended on the first control, so the way back starts there.
    std::vector<std::string> back{Focused()};
    for (std::size_t i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.push_back(Focused());
    }
    // The expected list begins and ends with O1AmplSB, so reversed it fits a backward round from
    // the same control.
    std::vector<std::string> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(back, reversed);
}

TEST_F(Keyboard, FocusedScrollBarsTakeArrowsAndPageKeys)
{
    struct Key {
        Qt::Key key;
        int step; // in single steps: a page is 10
    };
    // A horizontal bar grows to the right, as a slider does; a vertical one
    // has its minimum at the top.
    const Key horizontal[] = {{Qt::Key_Right, 1}, {Qt::Key_Left, -1}, {Qt::Key_PageUp, 10}, {Qt::Key_PageDown, -10}};
    const Key vertical[] = {{Qt::Key_Down, 1}, {Qt::Key_Up, -1}, {Qt::Key_PageDown, 10}, {Qt::Key_PageUp, -10}};
    int bars = 0;
    for (QScrollBar* bar : form->findChildren<QScrollBar*>()) {
        ++bars;
        SCOPED_TRACE(bar->objectName().toStdString());
        // The keys move the bar by 1 and 10 and back again, at most 10 from the start, so no press
        // runs into an end.
        bar->setValue(bar->minimum() + 50); // room both ways
        bar->setFocus();
        ASSERT_TRUE(bar->hasFocus());
        for (const Key& k : bar->orientation() == Qt::Vertical ? vertical : horizontal) {
            // Read before each key, so one wrong step does not spoil the checks after it.
            const int before = bar->value();
            QTest::keyClick(bar, k.key);
            EXPECT_EQ(bar->value(), before + k.step) << QTest::toString(k.key);
        }
    }
    // Fails if a bar is added or dropped, and keeps the loop from passing with nothing found.
    EXPECT_EQ(bars, 14);
    u->SliRatio->setFocus();
    QTest::keyClick(u->SliRatio, Qt::Key_End);
    EXPECT_EQ(u->SliRatio->value(), 10000);
    QTest::keyClick(u->SliRatio, Qt::Key_Home);
    EXPECT_EQ(u->SliRatio->value(), 1);
    // The handlers run as for the mouse.
    u->Osc1FreqSB->setFocus();
    QTest::keyClick(u->Osc1FreqSB, Qt::Key_Right);
    // The bar's whole value must reach the record exactly, and the edit field beside it follows
    // with one decimal, as in 440.0.
    EXPECT_EQ(prog.Editor.Instrument().Osc1Freq, ToReal48(u->Osc1FreqSB->value()));
    EXPECT_EQ(u->Osc1EBFreq->text().toStdString(), std::to_string(u->Osc1FreqSB->value()) + ".0");
}

// The style draws no focus on a scroll bar; the focused one must look
// different, and the same again once the focus has gone.
TEST_F(Keyboard, AFocusedScrollBarShowsIt)
{
    // The focus is parked on another control first, so that the picture is of the bar without it.
    u->Osc1EBFreq->setFocus();
    const QImage plain = u->SmoPower->grab().toImage();
    u->SmoPower->setFocus();
    ASSERT_TRUE(u->SmoPower->hasFocus());
    EXPECT_NE(u->SmoPower->grab().toImage(), plain);
    u->Osc1EBFreq->setFocus();
    // Pixel for pixel the same, so no trace of the focus mark may stay behind.
    EXPECT_EQ(u->SmoPower->grab().toImage(), plain);
}

TEST_F(Keyboard, SpaceAndEnterPressTheFocusedButton)
{
    InstrumentSettingsWindow settings(prog, form.get());
    settings.show();
    // Searches from the central widget and not from form: settings is a child of form, and its
    // buttons would be counted twice.
    QList<QPushButton*> buttons = form->centralWidget()->findChildren<QPushButton*>() + settings.findChildren<QPushButton*>();
    // The 10 are the nine length presets and Done.
    EXPECT_EQ(buttons.size(), 7 + 10);
    for (QPushButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        // The policy is a set of bits, and Qt::StrongFocus for one contains TabFocus, so only that
        // bit is compared.
        EXPECT_EQ(b->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        // Play would start a preview: the player's buttons are only reached.
        if (b->parentWidget() == u->MediaPlayer1)
            continue;
        // A new spy for each button, so the count starts at zero.
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        b->setFocus();
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(b, key);
        // One click for each of the three keys: a press and release together must not count twice.
        EXPECT_EQ(clicked.count(), 3);
    }
}

TEST_F(Keyboard, ButtonsRunTheirCommandsFromTheKeyboard)
{
    InstrumentSettingsWindow settings(prog, form.get());
    prog.InstrumentSettings = &settings;
    settings.show();
    struct Case {
        QPushButton* button;
        Qt::Key key;
        long double length;
    };
    // Each key sets a different length, so a key that did nothing would leave the one before and
    // fail.
    const Case cases[] = {{settings.form()->B100, Qt::Key_Space, 1.0L},
                          {settings.form()->B200, Qt::Key_Return, 2.0L},
                          {settings.form()->B300, Qt::Key_Enter, 3.0L}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        c.button->setFocus();
        QTest::keyClick(c.button, c.key);
        EXPECT_EQ(prog.Editor.Instrument().SampleLength, ToReal48(c.length));
    }
    settings.form()->Done->setFocus();
    QTest::keyClick(settings.form()->Done, Qt::Key_Return);
    EXPECT_FALSE(settings.isVisible());

    // Setting the bar runs its handler, so the record holds 440 before the copy.
    u->Osc1FreqSB->setValue(440);
    u->Copy1to2->setFocus();
    QTest::keyClick(u->Copy1to2, Qt::Key_Return);
    EXPECT_EQ(prog.Editor.Instrument().Osc2Freq, ToReal48(440));
    // After the copy both oscillators are at 440, and a swap would not show. With 50 in the
    // second, the swap must give 50 and 440.
    u->Osc2FreqSB->setValue(50);
    u->SwapOscil->setFocus();
    QTest::keyClick(u->SwapOscil, Qt::Key_Space);
    EXPECT_EQ(prog.Editor.Instrument().Osc1Freq, ToReal48(50));
    EXPECT_EQ(prog.Editor.Instrument().Osc2Freq, ToReal48(440));
    // settings is a local object; prog must not keep a pointer to it once the test returns.
    prog.InstrumentSettings = nullptr;
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Keyboard, NoTextSmallerThanEightPointsInAnyWindow)
{
    AboutWindow about(form.get());
    ShapeEditor shapes(prog, form.get());
    InstrumentSettingsWindow settings(prog, form.get());
    ContributorsWindow contributors(form.get());
    ExportOptionsWindow exportOptions(form.get());
    // The element type is written out because the windows are of different classes, from which no
    // common type can be deduced.
    for (QWidget* window :
         std::initializer_list<QWidget*>{form.get(), &about, &shapes, &settings, &contributors, &exportOptions}) {
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        // findChildren leaves out the window itself.
        widgets.push_back(window);
        // QFontInfo tells of the font really in use, which can differ from the one asked for, and
        // gives points even for a size set in pixels.
        for (QWidget* w : widgets)
            EXPECT_GE(QFontInfo(w->font()).pointSizeF(), 8.0)
                << window->objectName().toStdString() << " " << w->objectName().toStdString();
    }
}

// A caption that is an abbreviation or a sign tells nothing by itself.
TEST_F(Keyboard, AbbreviatedCaptionsHaveTooltipsWithRangeAndUnit)
{
    InstrumentSettingsWindow settings(prog, form.get());
    struct Case {
        QWidget* window;
        const char* control;
        const char* says; // a part of the tooltip
    };
    // The window is part of each case because label names repeat: Label5 is a frequency caption in
    // the main window and the length text in the settings window.
    const Case cases[] = {
        {form.get(), "Label18", "0 to 10 times"}, {form.get(), "Label19", "0 to 10 times"},
        {form.get(), "O1AmpText", "Amplitude of oscillator 1"}, {form.get(), "O2AmplSB", "Amplitude of oscillator 2"},
        {form.get(), "Label5", "in Hz: 1 to 32000"}, {form.get(), "Osc2EBFreq", "Frequency of oscillator 2"},
        {form.get(), "O1AText", "0 to 30 seconds"}, {form.get(), "O2DecaySB", "0 to 240 seconds"},
        {form.get(), "Copy1to2", "Copy oscillator 1 to oscillator 2"},
        {form.get(), "Copy2to1", "Copy oscillator 2 to oscillator 1"},
        {form.get(), "SmText", "1.002 to 21"}, {form.get(), "SText", "0.00003 to 0.3 Hz"},
        {form.get(), "SliMode", "slides up"}, {form.get(), "OText", "1.00 to 10.99 times"},
        {form.get(), "AText", "1.000 down to 0.001"}, {form.get(), "PPPowSB", "0 to 100"},
        {form.get(), "PinchThresholdSlider", "threshold: 0 to 100"},
        {&settings, "Label6", "at most 40 characters"}, {&settings, "Label3", "0.05 to 500 seconds"},
        {&settings, "Label4", "0.05 to 500 seconds"},
    };
    for (const Case& c : cases) {
        auto* w = test::Get<QWidget>(c.window, c.control);
        // Stops before the tooltip is read from a control that was not found.
        ASSERT_NE(w, nullptr);
        EXPECT_NE(w->toolTip().indexOf(QString::fromUtf8(c.says)), -1)
            << c.control << ": " << w->toolTip().toStdString();
    }
    // The swap button keeps its own.
    EXPECT_EQ(u->SwapOscil->toolTip().toStdString(), "Il salame e' buono se mangiato con il pane!");
}

// A menu item that turns something on and off shows a check mark; a
// command that just runs shows none.
TEST_F(Keyboard, OnlyTheMenuItemsThatToggleAStateAreChecked)
{
    const std::set<std::string> toggles = {"SampleView1"};
    std::set<std::string> checkable;
    int items = 0;
    for (QMenu* menu : u->MainMenu1->findChildren<QMenu*>())
        for (QAction* a : menu->actions()) {
            // An entry that opens a submenu is no command. The submenu's own items are still seen,
            // since findChildren goes down through all levels.
            if (a->isSeparator() || a->menu())
                continue;
            ++items;
            if (a->isCheckable())
                checkable.insert(a->objectName().toStdString());
        }
    // A search that found no menus would give an empty set; this floor tells that apart from a
    // real result.
    EXPECT_GT(items, 35); // every menu was seen
    // Compared as whole sets, so both a missing check mark and an extra one fail.
    EXPECT_EQ(checkable, toggles);
}

TEST_F(Keyboard, TheFixedSizeMainWindowOffersNoMaximiseButton)
{
    // The buttons asked for count only with CustomizeWindowHint; without it
    // the window manager is told to show its defaults, maximise among them.
    EXPECT_TRUE(form->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowFullscreenButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal limits are what fix the size, so a maximise button would have nothing to do.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

} // namespace
