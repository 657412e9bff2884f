/*
 * Sets up a non-modal dialog of fixed size whose button only hides it, so the same object can be
 * shown again.
 */
#include "abouttes.h"

#include "ui_abouttes.h"

TAboutTessaphon::TAboutTessaphon(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TAboutTessaphon>())
{
    ui_->setupUi(this);
    // Replaces the whole set of flags.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TAboutTessaphon::~TAboutTessaphon() = default;

void TAboutTessaphon::Button1Click() { hide(); }
