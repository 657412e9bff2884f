// The record's controls and what they show: the sliders' ranges and the
// value a position stands for, and one binding that connects a window's
// sliders, check boxes and boxes to the editor.
#pragma once

#include "core/instrument.h"
#include "edit/control_table.h"

#include <QObject>

#include <vector>

class InstrumentEditor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

// Gives the slider of control `id` its range and design position; before
// its handler is connected.
void SetSliderRange(QScrollBar* bar, tph::ControlId id);

// Raises as showing `rec` in the controls would (a value no slider can
// reach), before anything changes.
void CheckControlsTake(const tph::TInstrumentRec& rec);

// A control of the record's, and what shows its value beside it.
struct BoundControl {
    tph::ControlId id;
    QScrollBar* bar;
    QCheckBox* check;
    QLineEdit* box; // typed into, and shows a slider's value
    QLabel* label;
};

class ControlBinding : public QObject {
    Q_OBJECT
public:
    // `controls` in the table's order, which is the order they are set in.
    ControlBinding(InstrumentEditor& editor, std::vector<BoundControl> controls, QObject* parent);

    // Sets the controls from the defaults, which the record then holds; each
    // control that moves runs its handler, which derives the field again.
    void ShowDefaults(const tph::TInstrumentRec& defaults);
    // Sets every control to show the record, each to the inverse of its own
    // mapping; their handlers run as they move.
    void Show(const tph::TInstrumentRec& rec);

private:
    void SliderMoved(const BoundControl& b);
    // A frequency typed: above 0 and below the slider's maximum, or the
    // maximum.
    void FreqRule(const BoundControl& b);
    // A factor typed: any number but 0, which becomes 0.000001.
    void FactorRule(const BoundControl& b);

    InstrumentEditor& editor_;
    std::vector<BoundControl> controls_;
};
