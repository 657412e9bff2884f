// Restoring a window's stored size and place within the screen it lands on:
// stored settings may come from a larger screen, or be junk, and a window
// far larger than any screen costs its whole picture in memory.
#pragma once

#include <QByteArray>
#include <QRect>

class QWidget;

// A window manager's title bar and borders, which Qt cannot know before a
// window is shown; generous, so the title bar stays on the screen.
constexpr int kTitleAllowance = 40;
constexpr int kBorderAllowance = 10;

// `frame` made to fit `area`: no larger (but not below `minimum`), and moved
// in as little as it takes.
QRect BoundedTo(const QRect& frame, const QRect& area, const QSize& minimum = {});

// restoreGeometry, then the window bounded to the available part of the
// screen it is on (the nearest where it is on none). False when `saved`
// holds no geometry; the window is then as it was.
bool RestoreBoundedGeometry(QWidget* window, const QByteArray& saved);
