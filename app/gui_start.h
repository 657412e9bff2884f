// Opening the display: a clear one-line error instead of Qt's abort when
// there is none, and a scale at which the fixed-size main window fits.
#pragma once

#include "dialogs/error_box.h"

#include <QSize>

#include <memory>

// Creates the application object. When the display cannot be opened, prints
// one line on standard error and ends the program with status 1. When the
// screen scales by more than 1 and a window whose inside is `central` (plus
// a menu bar and a title bar) would not fit the screen's free area, the
// application is made again at the largest scale at which it fits.
std::unique_ptr<TessaphonApplication> OpenApplication(int& argc, char** argv, QSize central);

// The Qt scale factor (QT_SCALE_FACTOR) at which a window of `needed`
// logical pixels fits `available`, from the current factor and the screen's
// device pixel ratio; 0 when it fits already or the ratio is 1 or less.
double FittingScaleFactor(QSize needed, QSize available, double devicePixelRatio, double currentFactor);
