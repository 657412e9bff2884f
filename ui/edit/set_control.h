// Sets a control the way a handler does: the control's own handler runs when
// the value changes, and an error in it stops the handler that set it.
#pragma once

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;

void SetPosition(QScrollBar* bar, int position);
// A box under the user's typing shows the text once the typing ends.
void SetText(QLineEdit* box, const std::string& text);
void SetText(QLabel* label, const std::string& text);
void SetChecked(QCheckBox* box, bool checked);
