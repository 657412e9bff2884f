/*
 * Sets up a non-modal dialog of fixed size; its button hides it and destroys nothing, so its owner
 * can show it again.
 */
#include "contbeta.h"

#include "ui_contbeta.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm2>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    connect(ui_->OKButt, &QPushButton::clicked, this, [this] { OKButtClick(); });
}

TForm2::~TForm2() = default;

void TForm2::OKButtClick() { hide(); }
