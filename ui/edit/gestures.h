// Where one step of the user's begins and ends, told to the editor: a slider
// from the press of a mouse button on it (the handle, an arrow held down, the
// page area) to its release; a box from the first key typed to Enter or the
// loss of the focus.
#pragma once

class InstrumentEditor;
class QAbstractSlider;
class QLineEdit;

void WatchSliderGestures(QAbstractSlider* slider, InstrumentEditor& editor);

// With `undoKeysToEditor`, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y in the box are the
// instrument's undo and redo, not the box's own.
void WatchTypingGestures(QLineEdit* box, InstrumentEditor& editor, bool undoKeysToEditor);
