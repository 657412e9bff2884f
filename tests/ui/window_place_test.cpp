// Stored window places restored within the screen.

#include "desktop/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks the arithmetic on a made-up area, so the results don't hang on the real screen: the size
// is cut down first, then the frame is moved just far enough to fit.
TEST(WindowPlace, AFrameIsShrunkAndMovedOntoTheArea)
{
    // Starts at y 24, so a result measured from the screen's top instead of the area's would show.
    // The area's bottom is 24 + 1056 = 1080.
    const QRect area(0, 24, 1920, 1056);
    struct Case {
        const char* what;
        QRect frame;
        // Left as {}, this is QSize's default of -1 by -1, which sets no minimum.
        QSize minimum;
        QRect bounded;
    };
    // Off to the right, x becomes 1920 - 800 = 1120; over the bottom, y becomes 1080 - 400 = 680.
    // In the last case the width stops at the minimum of 2000, wider than the area, and the left
    // edge is kept at 0.
    for (const Case& c : {
             Case{"inside stays", QRect(100, 100, 800, 400), {}, QRect(100, 100, 800, 400)},
             Case{"huge", QRect(0, 0, 99999, 99999), {}, QRect(0, 24, 1920, 1056)},
             Case{"off to the right", QRect(99999, 500, 800, 400), {}, QRect(1120, 500, 800, 400)},
             Case{"off above and left", QRect(-5000, -5000, 800, 400), {}, QRect(0, 24, 800, 400)},
             Case{"hanging over the bottom", QRect(100, 900, 800, 400), {}, QRect(100, 680, 800, 400)},
             Case{"minimum above the area", QRect(500, 500, 3000, 300), QSize(2000, 100), QRect(0, 500, 2000, 300)},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BoundedTo(c.frame, area, c.minimum), c.bounded);
    }
}

TEST(WindowPlace, AStoredGeometryFarLargerThanTheScreenOpensWithinIt)
{
    QWidget stored;
    stored.setGeometry(0, 0, 99999, 99999);
    stored.move(99999, 99999);
    const QByteArray saved = stored.saveGeometry();

    QWidget w;
    ASSERT_TRUE(RestoreBoundedGeometry(&w, saved));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                                                  << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    w.show();
    // Checked again once shown, because the window system may add its frame only then.
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                                                  << w.frameGeometry().width() << "x" << w.frameGeometry().height() << " area " << area.width() << "x" << area.height();

    // Nothing stored: nothing changes.
    QWidget fresh;
    const QRect before = fresh.geometry();
    EXPECT_FALSE(RestoreBoundedGeometry(&fresh, QByteArray("junk")));
    EXPECT_EQ(fresh.geometry(), before);
}

} // namespace
