#include "windows/export_options_window.h"

#include "dialogs/error_box.h"
#include "core/note_name.h"
#include "ui_export_options_window.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

using namespace tph;

namespace {

const char* const RateKey = "Export/Rate";
const char* const BitsKey = "Export/Bits";
const char* const DitherKey = "Export/Dither";
const char* const LoopKey = "Export/Loop";
const char* const TuneKey = "Export/Tune";
const char* const TrimKey = "Export/Trim";
const char* const NormaliseKey = "Export/Normalise"; // off, or the peak in dBFS
const char* const PatchKey = "Export/Patch";         // true: in WAVE files too

std::string Text(const QVariant& v) { return v.toString().toStdString(); }

} // namespace

ExportFormat LoadExportFormat(QSettings& s)
{
    ExportFormat f;
    f.Rate = ParseRate(Text(s.value(RateKey))).value_or(f.Rate);
    f.Bits = ParseBits(Text(s.value(BitsKey))).value_or(f.Bits);
    f.Dither = s.value(DitherKey).toString() == QLatin1String("true");
    f.Loop = ParseLoop(Text(s.value(LoopKey))).value_or(f.Loop);
    f.Tune = ParseTune(Text(s.value(TuneKey))).value_or(f.Tune);
    f.Trim = s.value(TrimKey).toString() == QLatin1String("true");
    f.Normalise = ParseNormalise(Text(s.value(NormaliseKey)));
    f.Patch = s.value(PatchKey).toString() == QLatin1String("true") ? PatchMode::On : PatchMode::Default;
    return f;
}

void StoreExportFormat(QSettings& s, const ExportFormat& f)
{
    s.setValue(RateKey, QString::number(f.Rate));
    s.setValue(BitsKey, QString::number(f.Bits));
    s.setValue(DitherKey, f.Dither ? QStringLiteral("true") : QStringLiteral("false"));
    s.setValue(LoopKey, QString::fromStdString(LoopText(f.Loop)));
    s.setValue(TuneKey, QString::fromStdString(TuneText(f.Tune)));
    s.setValue(TrimKey, f.Trim ? QStringLiteral("true") : QStringLiteral("false"));
    s.setValue(NormaliseKey, f.Normalise ? QString::number(*f.Normalise, 'f', 1) : QStringLiteral("off"));
    s.setValue(PatchKey, f.Patch == PatchMode::On ? QStringLiteral("true") : QStringLiteral("false"));
}

void ShowExportNote(QWidget* parent, const WrittenSample& written)
{
    if (!written.OneShot)
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tessaphon"),
                                QStringLiteral("Loop auto: %1.").arg(QString::fromUtf8(OneShotNote)), QMessageBox::Ok,
                                parent);
    box->setObjectName(QStringLiteral("ExportNote"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

ExportOptionsWindow::ExportOptionsWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::ExportOptionsWindow>())
{
    ui_->setupUi(this);
    // Any loop the stored options or the command line can hold.
    ui_->LoopStart->setRange(0, MaxOptionNumber - 1);
    ui_->LoopEnd->setRange(1, MaxOptionNumber);
    setModal(false);
    auto on = [this](auto* sender, auto signal, void (ExportOptionsWindow::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(ui_->ButtonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, &ExportOptionsWindow::OkClick);
    on(ui_->ButtonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, &ExportOptionsWindow::CancelClick);
    on(ui_->LoopBox, &QComboBox::currentIndexChanged, &ExportOptionsWindow::EnableChoices);
    on(ui_->TuneBox, &QComboBox::currentIndexChanged, &ExportOptionsWindow::EnableChoices);
    on(ui_->BitsBox, &QComboBox::currentIndexChanged, &ExportOptionsWindow::EnableChoices);
    on(ui_->NormaliseBox, &QCheckBox::toggled, &ExportOptionsWindow::EnableChoices);
    QSettings settings;
    format_ = LoadExportFormat(settings);
    ShowFormat(format_);
}

ExportOptionsWindow::~ExportOptionsWindow() = default;

void ExportOptionsWindow::ShowFormat(const ExportFormat& f)
{
    ui_->RateBox->setValue(f.Rate);
    ui_->BitsBox->setCurrentIndex(f.Bits == 8 ? 1 : 0);
    ui_->DitherBox->setChecked(f.Dither);
    ui_->LoopBox->setCurrentIndex(static_cast<int>(f.Loop.Mode));
    if (f.Loop.Mode == LoopMode::Points) {
        ui_->LoopStart->setValue(f.Loop.Points.Start);
        ui_->LoopEnd->setValue(f.Loop.Points.End);
    }
    ui_->TuneBox->setCurrentIndex(static_cast<int>(f.Tune.Mode));
    if (f.Tune.Mode == TuneMode::Note)
        ui_->TuneNote->setText(QString::fromStdString(NoteName(f.Tune.Note)));
    ui_->TrimBox->setChecked(f.Trim);
    ui_->NormaliseBox->setChecked(f.Normalise.has_value());
    if (f.Normalise)
        ui_->NormaliseLevel->setValue(*f.Normalise);
    ui_->PatchBox->setChecked(f.Patch == PatchMode::On);
    ui_->ProblemLabel->clear();
    EnableChoices();
}

void ExportOptionsWindow::EnableChoices()
{
    const bool points = ui_->LoopBox->currentIndex() == static_cast<int>(LoopMode::Points);
    ui_->LoopStart->setEnabled(points);
    ui_->LoopEnd->setEnabled(points);
    ui_->TuneNote->setEnabled(ui_->TuneBox->currentIndex() == static_cast<int>(TuneMode::Note));
    ui_->DitherBox->setEnabled(ui_->BitsBox->currentIndex() == 1);
    ui_->NormaliseLevel->setEnabled(ui_->NormaliseBox->isChecked());
}

void ExportOptionsWindow::Open()
{
    ShowFormat(format_);
    show();
    raise();
    activateWindow();
}

void ExportOptionsWindow::OkClick()
{
    ExportFormat f;
    f.Rate = ui_->RateBox->value();
    f.Bits = ui_->BitsBox->currentIndex() == 1 ? 8 : 16;
    f.Dither = ui_->DitherBox->isChecked();
    f.Loop.Mode = static_cast<LoopMode>(ui_->LoopBox->currentIndex());
    if (f.Loop.Mode == LoopMode::Points) {
        f.Loop.Points.Start = ui_->LoopStart->value();
        f.Loop.Points.End = ui_->LoopEnd->value();
        if (f.Loop.Points.Start >= f.Loop.Points.End) {
            ui_->ProblemLabel->setText(QStringLiteral("The loop's start must come before its end."));
            return;
        }
    }
    f.Tune.Mode = static_cast<TuneMode>(ui_->TuneBox->currentIndex());
    if (f.Tune.Mode == TuneMode::Note) {
        const auto note = ParseNoteName(ui_->TuneNote->text().trimmed().toStdString());
        if (!note) {
            ui_->ProblemLabel->setText(QStringLiteral("\"%1\" is no note; write it as C-4, C#4 or Db4.")
                                           .arg(ui_->TuneNote->text()));
            return;
        }
        f.Tune.Note = *note;
    }
    f.Trim = ui_->TrimBox->isChecked();
    if (ui_->NormaliseBox->isChecked())
        f.Normalise = ui_->NormaliseLevel->value();
    f.Patch = ui_->PatchBox->isChecked() ? PatchMode::On : PatchMode::Default;
    format_ = f;
    QSettings settings;
    StoreExportFormat(settings, format_);
    hide();
    emit Changed();
}

void ExportOptionsWindow::CancelClick()
{
    ShowFormat(format_);
    hide();
}
