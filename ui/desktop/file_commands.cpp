/*
 * Runs the open, save and export commands of the File menu. A click method shows its dialog and
 * passes the confirmed name to the method that does the work, which can also be called with a name
 * from elsewhere. Failures leave by exception, so the own-file records, the recent list and the
 * title are touched only after a read or write has succeeded. What one command records in own_ is
 * what later ones hand to MayReplace before writing.
 */
#include "desktop/file_commands.h"

#include "desktop/current_file.h"
#include "desktop/recent_files.h"
#include "dialogs/error_box.h"
#include "dialogs/file_error.h"
#include "edit/program.h"
#include "files/instrument_file.h"
#include "formats/patch_reader.h"
#include "formats/sample_writers.h"
#include "render/renderer.h"
#include "windows/export_options_window.h"
#include "windows/export_variations.h"

#include <array>
#include <filesystem>

using namespace tph;

FileCommands::FileCommands(QWidget& window, Program& prog, RecentFiles& recent, CurrentFile& current, OwnFiles& own,
                           std::function<void()> shown, std::function<void()> redraw)
    : QObject(&window), window_(window), prog_(prog), recent_(recent), current_(current), own_(own),
      shown_(std::move(shown)), redraw_(std::move(redraw))
{
}

void FileCommands::OpenInstrumentClick()
{
    if (InstrumentOpen.Execute(&window_)) {
        prog_.Editor.NameStep("Open Instrument");
        OpenInstrumentFile(InstrumentOpen.FileName);
        // OpenInstrumentFile redraws at its own end; the call below is for a cancelled dialog.
        return;
    }
    redraw_();
}

void FileCommands::OpenInstrumentFile(const std::string& name)
{
    InstrumentEditor& editor = prog_.Editor;
    // As if confirmed in the dialog, which then offers it again.
    InstrumentOpen.FileName = name;
    // Read into the record only when the whole image is there.
    InstrumentImage image;
    OnFile(name, [&] { image = ReadInstrumentSource(name); });
    // A file the window cannot show changes nothing: instrument, controls,
    // captions and the undo history stay as they were.
    const InstrumentState before = editor.State();
    // Taken before SetRecord, because Revert needs the old captions as well as the old state.
    const std::array<QString, 2> captions{editor.Caption(1), editor.Caption(2)};
    try {
        // Controls may refuse a value only in shown_(), when the record is already in the editor.
        // That is why the handler below has to put the old state back.
        OnFile(name, [&] {
            editor.SetRecord(image.Instrument);
            shown_();
        });
    } catch (const FileCommandError& e) {
        editor.Revert(before, captions);
        // The check looks at the image just read, since the editor holds the old instrument again.
        // If it names a field, the new error keeps the first message and adds that field;
        // otherwise the original exception goes on unchanged.
        if (const std::optional<std::string> bad = FirstBadField(image.Instrument, image.Size))
            throw FileCommandError(e.what(), e.Informative() + "\nIt is not a Tessaphon instrument: " + *bad + ".");
        throw;
    }
    // Reached only once the window has taken the instrument, so a refused file does not enter the
    // recent list.
    own_.Instrument = OwnFileOf(name);
    recent_.Add(name);
    // Save asks for a name rather than write an instrument over the sample,
    // and offers the sample's own beside it.
    if (image.FromSample) {
        current_.OpenedFrom(name);
        // Only the last extension is replaced: "take.1.wav" offers "take.1.TPH".
        InstrumentSave.FileName = std::filesystem::path(name).replace_extension(".TPH").string();
    } else
        current_.Opened(name);
    redraw_();
}

void FileCommands::SaveInstrumentClick()
{
    if (InstrumentSave.Execute(&window_)) {
        if (InstrumentSave.FileName.find('.') == std::string::npos)
            InstrumentSave.FileName += ".TPH";
        const std::string& name = InstrumentSave.FileName;
        if (MayReplace(&window_, name, own_.Instrument))
            SaveInstrumentTo(name);
    }
    redraw_();
}

void FileCommands::SaveInstrumentTo(const std::string& name)
{
    // If this throws, nothing below runs, and the title still counts the instrument as it did
    // before.
    OnFile(name, [&] { SaveInstrument(name, prog_.Editor.Instrument()); });
    own_.Instrument = OwnFileOf(name);
    recent_.Add(name);
    current_.Opened(name);
}

void FileCommands::SaveClick()
{
    // A copy, because Path() refers to a string inside current_, and the save ends by giving this
    // name to current_.Opened.
    const std::string name = current_.Path();
    if (name.empty())
        SaveInstrumentClick();
    else if (MayReplace(&window_, name, own_.Instrument))
        SaveInstrumentTo(name);
}

bool FileCommands::SaveBeforeClosing()
{
    bool saved = false;
    Guarded([&] {
        SaveClick();
        // SaveClick returns nothing, so success is read from the unsaved mark. A cancelled dialog
        // or a declined replacement leaves it set, and an exception skips this line, so the answer
        // stays false.
        saved = !current_.Modified();
    });
    return saved;
}

void FileCommands::SaveSampleClick()
{
    if (RAWSave.Execute(&window_)) {
        const ContainerFacts& container = ChosenContainer(RAWSave);
        // The dialog's loop and tuning are for the files that hold them.
        const ExportFormat format = HeldBy(container.Container, ExportOptions().Format());
        const InstrumentEditor& editor = prog_.Editor;
        // Asked before the replace question and before any writing, so a sample the format cannot
        // hold leaves an existing file as it was.
        if (std::string why = ExportFormatProblem(format, RenderedValueCount(editor.Instrument())); !why.empty())
            throw RuntimeError("Export options: " + why);
        const std::string& name = RAWSave.FileName;
        // The open instrument is passed too, as it may itself be a sample: OpenInstrumentFile
        // records the file it read even when that was one.
        if (MayReplace(&window_, name, own_.Sample, own_.Instrument)) {
            HourGlass hourGlass;
            WrittenSample written;
            OnFile(name, [&] {
                written = WriteSampleFile(name, format, editor.Instrument(), editor.Table(1), editor.Table(2),
                                          prog_.Rendering);
            });
            ShowExportNote(&window_, written);
            own_.Sample = OwnFileOf(name);
        }
    }
    redraw_();
}

// Defined here, where VariationsExport is a complete type; the header only declares it, and
// unique_ptr cannot delete it there.
FileCommands::~FileCommands() = default;

VariationsExport& FileCommands::Variations()
{
    if (!variations_)
        variations_ = std::make_unique<VariationsExport>(&window_);
    return *variations_;
}

void FileCommands::ExportVariationsClick()
{
    // ExportOptions() makes its dialog if it was never opened, so there is a format to read even
    // then.
    Variations().Run(prog_.Editor.State(), ExportOptions().Format(), prog_.Rendering, own_.Instrument);
}

ExportOptionsWindow& FileCommands::ExportOptions()
{
    if (!exportOptions_)
        exportOptions_ = new ExportOptionsWindow(&window_);
    return *exportOptions_;
}
