// The main window's fonts and display colours, as its design has them.
#pragma once

class QWidget;

namespace Ui {
class MainWindow;
}

void ApplyDesignFonts(QWidget& window, Ui::MainWindow& ui);
