// A window's sliders and check boxes as the control table lays them out:
// their ranges, the value a position stands for, and setting them all from
// a record. Only the window's own controls, not those of its dialogs.
#pragma once

#include "core/instrument.h"

class QScrollBar;
class QWidget;

// Gives every slider of the table found in `window` its range and design
// position; before the handlers are connected.
void SetSliderRanges(QWidget* window);

// The value the slider's position stands for (its handler's mapping).
long double SliderValueOf(const QScrollBar* bar);

// Sets the sliders and check boxes, in the table's order, each to the
// inverse of its own mapping; their handlers run as they move.
void SetControlsFromRecord(QWidget* window, const tph::TInstrumentRec& rec);

// Raises what SetControlsFromRecord would raise for `rec` (a position no
// slider can take), touching no control.
void CheckControlsTake(const tph::TInstrumentRec& rec);
