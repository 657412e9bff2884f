// The Export Options dialog: rate, depth, loop, tuning, trim, level, patch
// and an SFZ's sample files, for the files Save As Sample writes, remembered
// with the program's settings.
#pragma once

#include "formats/export_format.h"
#include "formats/sample_writers.h"
#include "zones/zone_plan.h"

#include <QDialog>

#include <memory>
#include <optional>

class QSettings;

namespace Ui {
class ExportOptionsWindow;
}

// The dialog's zones: kept while they are off, so that they come back as
// they were when turned on again.
struct ZoneChoice {
    bool On = false;
    int From = 36; // C-2
    int To = 96;   // C-7
    int Step = tph::DefaultZoneStep;
    tph::ZonePlan Plan() const { return On ? tph::ZoneRange(From, To, Step) : tph::ZonePlan{}; }
    friend bool operator==(const ZoneChoice&, const ZoneChoice&) = default;
};

// The options as the settings hold them; anything unreadable there is the
// default (settings from before zones have them off).
tph::ExportFormat LoadExportFormat(QSettings& settings);
void StoreExportFormat(QSettings& settings, const tph::ExportFormat& format);
ZoneChoice LoadZoneChoice(QSettings& settings);
void StoreZoneChoice(QSettings& settings, const ZoneChoice& zones);

// After Save As Sample: says so, in a box that does not stop the program,
// when an auto loop was left out because the sound dies away, and which
// zones could not be made.
void ShowExportNote(QWidget* parent, const tph::WrittenSample& written);

class ExportOptionsWindow : public QDialog {
    Q_OBJECT
public:
    // Starts from the options in the program's settings.
    explicit ExportOptionsWindow(QWidget* parent = nullptr);
    ~ExportOptionsWindow() override;

    // What Save As Sample uses: the options last confirmed with OK.
    const tph::ExportFormat& Format() const { return format_; }
    const ZoneChoice& Zones() const { return zones_; }

    // Shows the dialog with the confirmed options.
    void Open();
    void OkClick();
    void CancelClick();

    Ui::ExportOptionsWindow* form() const { return ui_.get(); }

signals:
    // OK has confirmed new options.
    void Changed();

private:
    void ShowFormat(const tph::ExportFormat& f);
    void EnableChoices();
    // The zones the boxes give, or why they give none.
    std::optional<ZoneChoice> ReadZones(QString& problem) const;
    void ShowZoneCount();

    std::unique_ptr<Ui::ExportOptionsWindow> ui_;
    tph::ExportFormat format_;
    ZoneChoice zones_;
};
