/*
 * Fills a non-modal dialog from its form; the OK button hides the window without destroying it, so
 * it can be shown again.
 */
#include "windows/contributors_window.h"

#include "ui_contributors_window.h"

ContributorsWindow::ContributorsWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::ContributorsWindow>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    connect(ui_->OKButt, &QPushButton::clicked, this, [this] { OKButtClick(); });
}

// Defined here because deleting the form needs its complete type.
ContributorsWindow::~ContributorsWindow() = default;

void ContributorsWindow::OKButtClick() { hide(); }
