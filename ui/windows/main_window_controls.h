// Which of the main window's controls shows which field, and which menu
// item builds which waveform.
#pragma once

#include "edit/control_binding.h"

#include <cstdint>
#include <vector>

class QAction;

namespace Ui {
class MainWindow;
}

// In the control table's order, which is the order the controls are set in.
std::vector<BoundControl> BoundControls(Ui::MainWindow& u);

struct WaveItem {
    std::uint8_t kind;
    QAction* item[2]; // in oscillator 1's menu and in oscillator 2's
};
std::vector<WaveItem> WaveItems(Ui::MainWindow& u);
