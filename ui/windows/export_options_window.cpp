/*
 * Keeps the sample export options: it loads and stores them in QSettings, lets the user edit them
 * in a non-modal dialog, and reports what an export left out. The window holds the confirmed
 * options in format_ and zones_, while the widgets hold a draft. ShowFormat copies the confirmed
 * options into the widgets; OkClick reads the widgets back, checks them, and only then replaces
 * both members, stores them and emits Changed. zones_ stands beside format_ because format_.Zones
 * holds the planned notes, not the range and step as entered.
 */
#include "windows/export_options_window.h"

#include "dialogs/error_box.h"
#include "core/note_name.h"
#include "formats/containers/sfz.h"
#include "ui_export_options_window.h"
#include "zones/render_zones.h"
#include "zones/zone_writer.h"

#include <QGroupBox>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <algorithm>

using namespace tph;

namespace {

// Settings are saved under these names; changing one makes its saved setting fall back to the
// default.
const char* const RateKey = "Export/Rate";
const char* const BitsKey = "Export/Bits";
const char* const DitherKey = "Export/Dither";
const char* const LoopKey = "Export/Loop";
const char* const TuneKey = "Export/Tune";
const char* const TrimKey = "Export/Trim";
const char* const NormaliseKey = "Export/Normalise"; // off, or the peak in dBFS
const char* const ZonesKey = "Export/Zones";
const char* const ZoneFromKey = "Export/ZoneFrom"; // note names
const char* const ZoneToKey = "Export/ZoneTo";
const char* const ZoneStepKey = "Export/ZoneStep"; // semitones
const char* const PatchKey = "Export/Patch"; // true: in WAVE files too; never: in no file
// flac or ogg; absent for WAVE, so that settings left at it stay as they were.
const char* const SfzSamplesKey = "Export/SfzSamples";

std::string Text(const QVariant& v) { return v.toString().toStdString(); }

QString NotANote(const QString& text)
{
    return QStringLiteral("\"%1\" is no note; write it as C-4, C#4 or Db4.").arg(text);
}

QString Name(int note) { return QString::fromStdString(NoteName(note)); }

bool HoldsSfzSamples(SampleContainer c)
{
    const auto end = std::end(SfzSampleContainers);
    return std::find(std::begin(SfzSampleContainers), end, c) != end;
}

} // namespace

ExportFormat LoadExportFormat(QSettings& s)
{
    ExportFormat f;
    // For rate, bits, loop and tune, text the parser refuses leaves the default in place.
    f.Rate = ParseRate(Text(s.value(RateKey))).value_or(f.Rate);
    f.Bits = ParseBits(Text(s.value(BitsKey))).value_or(f.Bits);
    f.Dither = s.value(DitherKey).toString() == QLatin1String("true");
    f.Loop = ParseLoop(Text(s.value(LoopKey))).value_or(f.Loop);
    f.Tune = ParseTune(Text(s.value(TuneKey))).value_or(f.Tune);
    f.Trim = s.value(TrimKey).toString() == QLatin1String("true");
    f.Normalise = ParseNormalise(Text(s.value(NormaliseKey)));
    f.Zones = LoadZoneChoice(s).Plan();
    const auto samples = ContainerNamed(Text(s.value(SfzSamplesKey)));
    // A container that exists but is not among those for SFZ samples falls back to WAVE, like an
    // unknown name.
    f.SfzSamples = samples && HoldsSfzSamples(*samples) ? *samples : SampleContainer::Wave;
    const QString patch = s.value(PatchKey).toString();
    // Three states in one key; any other text, false included, means Default.
    f.Patch = patch == QLatin1String("true")    ? PatchMode::On
              : patch == QLatin1String("never") ? PatchMode::Off
                                                : PatchMode::Default;
    return f;
}

ZoneChoice LoadZoneChoice(QSettings& s)
{
    ZoneChoice z;
    const auto from = ParseNoteName(Text(s.value(ZoneFromKey)));
    const auto to = ParseNoteName(Text(s.value(ZoneToKey)));
    // The two notes are taken only as a pair in rising order; one bad name leaves both at their
    // defaults, so a half-read range cannot arise.
    if (from && to && *from <= *to) {
        z.From = *from;
        z.To = *to;
    }
    bool number = false;
    const int step = s.value(ZoneStepKey).toString().toInt(&number);
    // A step outside the limits is dropped, not clamped.
    if (number && step >= MinZoneStep && step <= MaxZoneStep)
        z.Step = step;
    z.On = s.value(ZonesKey).toString() == QLatin1String("true");
    return z;
}

void StoreZoneChoice(QSettings& s, const ZoneChoice& z)
{
    s.setValue(ZonesKey, z.On ? QStringLiteral("true") : QStringLiteral("false"));
    s.setValue(ZoneFromKey, Name(z.From));
    s.setValue(ZoneToKey, Name(z.To));
    s.setValue(ZoneStepKey, QString::number(z.Step));
}

void StoreExportFormat(QSettings& s, const ExportFormat& f)
{
    s.setValue(RateKey, QString::number(f.Rate));
    s.setValue(BitsKey, QString::number(f.Bits));
    s.setValue(DitherKey, f.Dither ? QStringLiteral("true") : QStringLiteral("false"));
    s.setValue(LoopKey, QString::fromStdString(LoopText(f.Loop)));
    s.setValue(TuneKey, QString::fromStdString(TuneText(f.Tune)));
    s.setValue(TrimKey, f.Trim ? QStringLiteral("true") : QStringLiteral("false"));
    // Kept with one decimal, so a peak of -1 is stored as -1.0.
    s.setValue(NormaliseKey, f.Normalise ? QString::number(*f.Normalise, 'f', 1) : QStringLiteral("off"));
    // Zones turned off keep the range they had, for the dialog.
    ZoneChoice z = LoadZoneChoice(s);
    z.On = f.Zones.On();
    if (z.On) {
        // The plan holds only notes, so the range and step are worked back from them: 48, 52, 56
        // give 48 to 56 in steps of 4. A single note tells no step, and the stored one stays.
        const std::vector<int>& notes = f.Zones.Notes;
        z.From = notes.front();
        z.To = notes.back();
        if (notes.size() > 1)
            z.Step = std::clamp(notes[1] - notes[0], MinZoneStep, MaxZoneStep);
    }
    StoreZoneChoice(s, z);
    s.setValue(PatchKey, f.Patch == PatchMode::On    ? QStringLiteral("true")
                         : f.Patch == PatchMode::Off ? QStringLiteral("never")
                                                     : QStringLiteral("false"));
    if (f.SfzSamples == SampleContainer::Wave)
        s.remove(SfzSamplesKey);
    else
        s.setValue(SfzSamplesKey, QString::fromLatin1(ContainerName(f.SfzSamples)));
}

void ShowExportNote(QWidget* parent, const WrittenSample& written)
{
    QStringList lines;
    if (written.OneShot)
        lines << QStringLiteral("Loop auto: %1.").arg(QString::fromUtf8(OneShotNote));
    if (!written.ZoneProblems.empty()) {
        lines << QStringLiteral("%1 of the zones could not be made, the other %2 are written:")
                     .arg(written.ZoneProblems.size())
                     .arg(written.Zones);
        for (const ZoneProblem& p : written.ZoneProblems)
            lines << QString::fromStdString(p.Message) + QLatin1Char('.');
    }
    // An export with nothing to report shows no box.
    if (lines.isEmpty())
        return;
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tessaphon"), lines.join(QLatin1Char('\n')),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("ExportNote"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

ExportOptionsWindow::ExportOptionsWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::ExportOptionsWindow>())
{
    ui_->setupUi(this);
    // Any loop the stored options or the command line can hold.
    ui_->RateBox->setRange(MinExportRate, MaxExportRate);
    // The start stops one short and the end begins at 1, so each start leaves room for an end
    // after it.
    ui_->LoopStart->setRange(0, MaxOptionNumber - 1);
    ui_->LoopEnd->setRange(1, MaxOptionNumber);
    // Each entry carries its container as data, so ShowFormat and OkClick do not depend on the
    // order of the list.
    for (const SampleContainer c : SfzSampleContainers)
        ui_->SfzSamplesBox->addItem(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(FactsOf(c).Description),
                                                                QString::fromLatin1(ContainerExtension(c))),
                                    static_cast<int>(c));
    setModal(false);
    // Every slot connected through this runs its handler inside Guarded.
    auto on = [this](auto* sender, auto signal, void (ExportOptionsWindow::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(ui_->ButtonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, &ExportOptionsWindow::OkClick);
    on(ui_->ButtonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, &ExportOptionsWindow::CancelClick);
    on(ui_->LoopBox, &QComboBox::currentIndexChanged, &ExportOptionsWindow::EnableChoices);
    on(ui_->TuneBox, &QComboBox::currentIndexChanged, &ExportOptionsWindow::EnableChoices);
    on(ui_->BitsBox, &QComboBox::currentIndexChanged, &ExportOptionsWindow::EnableChoices);
    on(ui_->NormaliseBox, &QCheckBox::toggled, &ExportOptionsWindow::EnableChoices);
    on(ui_->BarePatchBox, &QCheckBox::toggled, &ExportOptionsWindow::EnableChoices);
    on(ui_->ZonesGroup, &QGroupBox::toggled, &ExportOptionsWindow::ShowZoneCount);
    on(ui_->ZoneFrom, &QLineEdit::textChanged, &ExportOptionsWindow::ShowZoneCount);
    on(ui_->ZoneTo, &QLineEdit::textChanged, &ExportOptionsWindow::ShowZoneCount);
    on(ui_->ZoneStep, &QSpinBox::valueChanged, &ExportOptionsWindow::ShowZoneCount);
    QSettings settings;
    format_ = LoadExportFormat(settings);
    zones_ = LoadZoneChoice(settings);
    ShowFormat(format_);
    // The wrapped notes need the height their width gives them, which a
    // window's first size (at most two thirds of the screen) leaves out.
    const int width = sizeHint().width();
    resize(width, layout()->totalHeightForWidth(width));
}

ExportOptionsWindow::~ExportOptionsWindow() = default;

void ExportOptionsWindow::ShowFormat(const ExportFormat& f)
{
    ui_->RateBox->setValue(f.Rate);
    ui_->BitsBox->setCurrentIndex(f.Bits == 8 ? 1 : 0);
    ui_->DitherBox->setChecked(f.Dither);
    // The entries of LoopBox must stand in the order of LoopMode, as the index is the enum's
    // value; TuneBox and TuneMode are tied the same way.
    ui_->LoopBox->setCurrentIndex(static_cast<int>(f.Loop.Mode));
    // In the other modes the two boxes keep the numbers they show.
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
    ui_->ZonesGroup->setChecked(zones_.On);
    ui_->ZoneFrom->setText(Name(zones_.From));
    ui_->ZoneTo->setText(Name(zones_.To));
    ui_->ZoneStep->setValue(zones_.Step);
    ui_->PatchBox->setChecked(f.Patch == PatchMode::On);
    ui_->BarePatchBox->setChecked(f.Patch == PatchMode::Off);
    ui_->SfzSamplesBox->setCurrentIndex(ui_->SfzSamplesBox->findData(static_cast<int>(f.SfzSamples)));
    ui_->ProblemLabel->clear();
    // Called outright because a box set to the value it already had sends no signal.
    EnableChoices();
    ShowZoneCount();
}

// Reads the zone boxes without changing any state; on failure it returns nothing and puts the text
// to show into problem. The notes are checked even while the zones are off, and the callers decide
// whether a failure matters then.
std::optional<ZoneChoice> ExportOptionsWindow::ReadZones(QString& problem) const
{
    ZoneChoice z;
    z.On = ui_->ZonesGroup->isChecked();
    z.Step = ui_->ZoneStep->value();
    const QString fromText = ui_->ZoneFrom->text().trimmed();
    const QString toText = ui_->ZoneTo->text().trimmed();
    const auto from = ParseNoteName(fromText.toStdString());
    const auto to = ParseNoteName(toText.toStdString());
    if (!from || !to) {
        // If both notes are wrong, the first box is the one named.
        problem = NotANote(from ? ui_->ZoneTo->text() : ui_->ZoneFrom->text());
        return std::nullopt;
    }
    if (*from > *to) {
        problem =
            QStringLiteral("The zones go up from their first note: %1 lies above %2.").arg(Name(*from), Name(*to));
        return std::nullopt;
    }
    z.From = *from;
    z.To = *to;
    return z;
}

void ExportOptionsWindow::ShowZoneCount()
{
    QString problem;
    const auto z = ReadZones(problem);
    if (!z) {
        // While the zones are off a wrong note is not reported, as it stops nothing.
        ui_->ZoneCount->setText(ui_->ZonesGroup->isChecked() ? problem : QString());
        return;
    }
    // The text below needs at least one note in the range, for front() and back().
    const std::vector<int> notes = tph::ZoneRange(z->From, z->To, z->Step).Notes;
    QString text = notes.size() == 1 ? QStringLiteral("1 zone, at %1").arg(Name(notes.front()))
                                     : QStringLiteral("%1 zones, %2 to %3")
                                           .arg(notes.size())
                                           .arg(Name(notes.front()), Name(notes.back()));
    // Said before saving: the file that cannot hold them all refuses them.
    QStringList small;
    // Containers without zone support are passed over; one is listed only if the count exceeds its
    // limit, so 20 zones against a limit of 20 still fit.
    for (const ContainerFacts& c : Containers())
        if (c.Zones && c.Zones->MaxZones() < notes.size())
            small << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(c.Name).toUpper()).arg(c.Zones->MaxZones());
    if (!small.isEmpty())
        text += QStringLiteral("; too many for ") + small.join(QStringLiteral(", "));
    ui_->ZoneCount->setText(text);
}

void ExportOptionsWindow::EnableChoices()
{
    // Works from the widgets alone, so it can run after any change. Disabled boxes keep their
    // contents and come back with them.
    const bool points = ui_->LoopBox->currentIndex() == static_cast<int>(LoopMode::Points);
    ui_->LoopStart->setEnabled(points);
    ui_->LoopEnd->setEnabled(points);
    ui_->TuneNote->setEnabled(ui_->TuneBox->currentIndex() == static_cast<int>(TuneMode::Note));
    // Index 1 is 8 bits, as in ShowFormat and OkClick.
    ui_->DitherBox->setEnabled(ui_->BitsBox->currentIndex() == 1);
    ui_->NormaliseLevel->setEnabled(ui_->NormaliseBox->isChecked());
    // A tick left in the disabled box has no effect: OkClick asks BarePatchBox first.
    ui_->PatchBox->setEnabled(!ui_->BarePatchBox->isChecked());
    // The SFZ samples box stays open whatever the zones: an SFZ without them
    // holds the instrument as one zone, and the container is only chosen
    // when saving.
}

void ExportOptionsWindow::Open()
{
    // Opening again discards an unconfirmed draft, even one in a window that is still showing.
    ShowFormat(format_);
    show();
    raise();
    activateWindow();
}

void ExportOptionsWindow::OkClick()
{
    // Gathered in a local, so an early return leaves format_, zones_ and the settings as they were
    // and the window open with the problem shown.
    ExportFormat f;
    f.Rate = ui_->RateBox->value();
    f.Bits = ui_->BitsBox->currentIndex() == 1 ? 8 : 16;
    f.Dither = ui_->DitherBox->isChecked();
    f.Loop.Mode = static_cast<LoopMode>(ui_->LoopBox->currentIndex());
    if (f.Loop.Mode == LoopMode::Points) {
        f.Loop.Points.Start = ui_->LoopStart->value();
        f.Loop.Points.End = ui_->LoopEnd->value();
        // The end is exclusive, so equal numbers would be an empty loop and are refused too.
        if (f.Loop.Points.Start >= f.Loop.Points.End) {
            ui_->ProblemLabel->setText(QStringLiteral("The loop's start must come before its end."));
            return;
        }
    }
    f.Tune.Mode = static_cast<TuneMode>(ui_->TuneBox->currentIndex());
    if (f.Tune.Mode == TuneMode::Note) {
        const auto note = ParseNoteName(ui_->TuneNote->text().trimmed().toStdString());
        if (!note) {
            ui_->ProblemLabel->setText(NotANote(ui_->TuneNote->text()));
            return;
        }
        f.Tune.Note = *note;
    }
    f.Trim = ui_->TrimBox->isChecked();
    if (ui_->NormaliseBox->isChecked())
        f.Normalise = ui_->NormaliseLevel->value();
    QString problem;
    std::optional<ZoneChoice> zones = ReadZones(problem);
    // A wrong note blocks OK only while the zones are on.
    if (!zones && ui_->ZonesGroup->isChecked()) {
        ui_->ProblemLabel->setText(problem);
        return;
    }
    // Boxes left wrong while the zones are off keep the range confirmed last.
    if (!zones) {
        zones = zones_;
        zones->On = false;
    }
    zones_ = *zones;
    f.Zones = zones_.Plan();
    f.Patch = ui_->BarePatchBox->isChecked() ? PatchMode::Off
              : ui_->PatchBox->isChecked()   ? PatchMode::On
                                             : PatchMode::Default;
    f.SfzSamples = static_cast<SampleContainer>(ui_->SfzSamplesBox->currentData().toInt());
    format_ = f;
    QSettings settings;
    StoreExportFormat(settings, format_);
    // Must follow StoreExportFormat, which writes a range worked back from the planned notes; this
    // puts back the one entered, whose last note the steps may not reach.
    StoreZoneChoice(settings, zones_);
    hide();
    // Sent last, so a listener that reads the settings finds the new ones.
    emit Changed();
}

void ExportOptionsWindow::CancelClick()
{
    ShowFormat(format_);
    hide();
}
