// The About and contributors boxes, beside the other secondary windows.

#include "windows/about_window.h"
#include "windows/contributors_window.h"
#include "windows/instrument_settings_window.h"
#include "core/instrument.h"
#include "edit/program.h"
#include "windows/shape_editor.h"
#include "window_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tph;
using test::Get;

namespace {

// One expected widget of a dialog, found by its object name. CheckLabels walks a list of these and
// compares text, place, font and colour, while the tests around it check that the boxes start
// hidden, close on their own and leave the other windows and the instrument alone. Some members
// have a value that means "do not check", so that a table row can leave out what the dialog does
// not fix.
struct FontCase {
    const char* name;
    const char* text;
    QRect place; // width 0: the label takes the size of its text
    const char* family; // nullptr: the window's font
    int points;
    bool bold, italic;
    // A default QColor is invalid and turns the colour check off.
    QColor colour;
};

void CheckLabels(QWidget* window, const std::vector<FontCase>& cases)
{
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = window->findChild<QWidget*>(c.name);
        // A failed assertion leaves this function but not the calling test, so the remaining rows
        // go unchecked.
        ASSERT_NE(w, nullptr);
        // The three kinds of widget keep their text under different names. A widget of another
        // kind has its text skipped but still gets the checks below.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(box->title(), QString::fromUtf8(c.text));
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
        }
        // The position is relative to the parent, so a label inside a group box is measured from
        // that box.
        EXPECT_EQ(w->pos(), c.place.topLeft());
        if (c.place.width() != 0) {
            EXPECT_EQ(w->size(), c.place.size());
        }
        if (c.family) {
            // This is the family that was asked for, not the one the system found, so the test
            // passes on machines without Arial.
            EXPECT_EQ(w->font().family(), c.family);
        }
        EXPECT_EQ(w->font().pointSize(), c.points);
        EXPECT_EQ(w->font().bold(), c.bold);
        EXPECT_EQ(w->font().italic(), c.italic);
        if (c.colour.isValid()) {
            EXPECT_EQ(w->palette().color(QPalette::WindowText), c.colour);
        }
    }
}

TEST(InfoWindows, AboutBoxTexts)
{
    AboutWindow about;
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("About Tessaphon 0.92\u00df"));
    EXPECT_EQ(about.size(), QSize(481, 223));
    // Building the box must not show it; that is left to whoever opens it.
    EXPECT_FALSE(about.isVisible());
    CheckLabels(&about, {
        {"Label7", "TESSAPHON", {93, 9, 302, 55}, "Arial", 36, true, true, Qt::black},
        {"Label1", "*** This is a Beta Release *** ", {150, 78, 0, 0}, "Arial", 10, true, true, Qt::black},
        // The two version texts differ: the red line names the later one.
        {"Label4", "Version 0.93\u00df", {150, 99, 0, 0}, "Arial", 10, true, true, Qt::red},
        {"Label5", "If you want to send money feel free to do it! You will appear in the CONTRIBUTORS window.",
         {21, 123, 0, 0}, nullptr, 8, false, false, {}},
        {"Label6", "See also the TPH.DOC or TPH.TXT: I will NOT answer to question answered in that two files.",
         {21, 138, 0, 0}, nullptr, 8, false, false, {}},
        {"Label2", "Refer to this URL to find newest and debugged versions:", {3, 159, 0, 0}, nullptr, 8, false, false, {}},
        {"Label3", "Tessaphon home page: see the README", {60, 177, 361, 16}, "Arial", 10,
         true, true, Qt::blue},
        {"Button1", "OK", {3, 198, 475, 22}, nullptr, 8, false, false, {}},
    });
}

TEST(InfoWindows, ContributorsBoxTexts)
{
    ContributorsWindow form2;
    EXPECT_EQ(form2.windowTitle(), "CONTRIBUTORS / BETA-TESTERS");
    EXPECT_EQ(form2.size(), QSize(427, 157));
    EXPECT_FALSE(form2.isVisible());
    CheckLabels(&form2, {
        {"GroupBox1", " Contributors ", {3, 3, 421, 55}, "Arial", 10, true, true, {}},
        {"Label1", "Contributors? What? : )", {15, 24, 0, 0}, "Arial", 9, false, true, Qt::black},
        {"GroupBox2", " Beta-Testers ", {3, 66, 421, 52}, "Arial", 10, true, true, {}},
        {"Label2", "- THE TESSAPHON USERS", {9, 21, 0, 0}, "Arial", 9, false, true, Qt::black},
        {"OKButt", "OK", {3, 129, 421, 25}, nullptr, 8, false, false, {}},
    });
    // Two labels could have the right coordinates in the wrong parent, so the group box that holds
    // them is checked too.
    EXPECT_EQ(Get<QLabel>(&form2, "Label1")->parentWidget(), Get<QGroupBox>(&form2, "GroupBox1"));
    EXPECT_EQ(Get<QLabel>(&form2, "Label2")->parentWidget(), Get<QGroupBox>(&form2, "GroupBox2"));
}

TEST(InfoWindows, EachOkHidesOnlyItsOwnBox)
{
    Program prog;
    prog.Editor.SetRecord(FreshInstrument());
    QWidget main;
    main.show();
    AboutWindow about;
    ShapeEditor editor(prog);
    InstrumentSettingsWindow settings(prog);
    ContributorsWindow form2;
    // Taken before any window is shown, so a change made by opening or closing one would be seen
    // at the end.
    const TInstrumentRec rec = prog.Editor.Instrument();

    about.show();
    editor.OpenFor(1);
    settings.show();
    form2.show();
    // Showing a window completes later, when the window system gets to it, so the test has to
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form2));
    // A modal box would block input to the other windows, which have to stay usable beside it.
    EXPECT_FALSE(about.isModal());
    EXPECT_FALSE(form2.isModal());

    // All the others are open at this point, so an OK that closed more than its own box would be
    // caught.
    Get<QPushButton>(&about, "Button1")->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(form2.isVisible());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(settings.isVisible());
    EXPECT_TRUE(main.isVisible());

    // Shown again while shown: it only comes to the front.
    form2.show();
    form2.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form2));
    Get<QPushButton>(&form2, "OKButt")->click();
    EXPECT_FALSE(form2.isVisible());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(prog.Editor.Instrument(), rec) << "the boxes read and change no setting";
}

TEST(InfoWindows, TheTitleBarHidesThemAsOkDoes)
{
    AboutWindow about;
    ContributorsWindow form2;
    // The two classes differ, and a braced list needs one common type, hence the casts to QDialog.
    for (QDialog* box : {static_cast<QDialog*>(&about), static_cast<QDialog*>(&form2)}) {
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        // close returns true when the window accepted it. The object lives on and can be shown
        // again, so it must not delete itself on closing.
        EXPECT_TRUE(box->close());
        EXPECT_FALSE(box->isVisible());
        box->show(); // and they come back as they were
        EXPECT_TRUE(box->isVisible());
    }
    // The text outlived the closing, so the box was hidden and not torn down.
    EXPECT_EQ(Get<QLabel>(&about, "Label7")->text(), "TESSAPHON");
}

} // namespace
