// The count and first seed of File > Export Variations.
#pragma once

#include "edit/variations.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class VariationsDialog;
}

struct VariationsChoice {
    int Count = 8;
    std::uint64_t Seed = tph::DefaultVariationSeed;
};

// Answers instead of the dialog (tests); returns the runner in place.
using VariationsDialogRunner = std::function<std::optional<VariationsChoice>(QWidget*, const VariationsChoice&)>;
VariationsDialogRunner SetVariationsDialogRunner(VariationsDialogRunner runner);

// Offers `offered`; the confirmed choice, or nothing when cancelled.
std::optional<VariationsChoice> AskVariations(QWidget* parent, const VariationsChoice& offered);

class VariationsDialog : public QDialog {
    Q_OBJECT
public:
    explicit VariationsDialog(QWidget* parent = nullptr);
    ~VariationsDialog() override;

    void Show(const VariationsChoice& choice);
    VariationsChoice Choice() const;

    Ui::VariationsDialog* form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::VariationsDialog> ui_;
};
