/*
 * Fills a non-modal dialog from its form; the button only hides it, so the same window can be
 * shown again.
 */
#include "windows/about_window.h"

#include "ui_about_window.h"

AboutWindow::AboutWindow(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AboutWindow>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// Defined here, where Ui::AboutWindow is a complete type.
AboutWindow::~AboutWindow() = default;

void AboutWindow::Button1Click() { hide(); }
