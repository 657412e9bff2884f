// Lets the keyboard reach every control of a window: scroll bars take the
// focus (and with it the arrow keys, Page Up/Down, Home and End), and Enter
// or Return presses the focused button as Space does.
#pragma once

class QWidget;

void ReachByKeyboard(QWidget* window);
