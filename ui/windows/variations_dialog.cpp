/*
 * Asks for a count and a first seed, through a modal dialog or a runner set in its place.
 * AskVariations tries the runner first; without one it fills a dialog with the offered choice and
 * reads it back only if accepted.
 */
#include "windows/variations_dialog.h"

#include "edit/variations.h"
#include "ui_variations_dialog.h"

#include <QPushButton>

#include <limits>

namespace {

VariationsDialogRunner& Runner()
{
    // Built on the first call and empty until set, which means the real dialog.
    static VariationsDialogRunner runner;
    return runner;
}

} // namespace

VariationsDialogRunner SetVariationsDialogRunner(VariationsDialogRunner runner)
{
    // After the swap the parameter holds the previous runner, so the caller can put it back later.
    std::swap(Runner(), runner);
    return runner;
}

std::optional<VariationsChoice> AskVariations(QWidget* parent, const VariationsChoice& offered)
{
    if (Runner())
        return Runner()(parent, offered);
    VariationsDialog dialog(parent);
    dialog.Show(offered);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

VariationsDialog::VariationsDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::VariationsDialog>())
{
    ui_->setupUi(this);
    ui_->CountBox->setRange(tph::MinVariations, tph::MaxVariations);
    // The box holds 63 bits; the command line takes every seed.
    ui_->SeedBox->setRange(0, std::numeric_limits<std::int64_t>::max());
    connect(ui_->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

VariationsDialog::~VariationsDialog() = default;

void VariationsDialog::Show(const VariationsChoice& choice)
{
    ui_->CountBox->setValue(choice.Count);
    // Capped while still unsigned: a seed of 2^63 becomes 2^63 - 1, where a direct cast would turn
    // negative.
    ui_->SeedBox->setValue(static_cast<std::int64_t>(
        std::min<std::uint64_t>(choice.Seed, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))));
}

VariationsChoice VariationsDialog::Choice() const
{
    return {ui_->CountBox->value(), static_cast<std::uint64_t>(ui_->SeedBox->value())};
}
