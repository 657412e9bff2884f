// The Export Options dialog: rate, depth, loop and tuning of the sample
// files Save As Sample writes, remembered with the program's settings.
#pragma once

#include "sample_format.h"

#include <QDialog>

#include <memory>

class QSettings;

namespace Ui {
class TExportOptions;
}

// The options as the settings hold them; anything unreadable there is the
// default.
tph::SampleFormat LoadExportFormat(QSettings& settings);
void StoreExportFormat(QSettings& settings, const tph::SampleFormat& format);

class TExportOptions : public QDialog {
    Q_OBJECT
public:
    // Starts from the options in the program's settings.
    explicit TExportOptions(QWidget* parent = nullptr);
    ~TExportOptions() override;

    // What Save As Sample uses: the options last confirmed with OK.
    const tph::SampleFormat& Format() const { return format_; }

    // Shows the dialog with the confirmed options.
    void Open();
    void OkClick();
    void CancelClick();

    Ui::TExportOptions* form() const { return ui_.get(); }

private:
    void ShowFormat(const tph::SampleFormat& f);
    void EnableChoices();

    std::unique_ptr<Ui::TExportOptions> ui_;
    tph::SampleFormat format_;
};
