/*
 * Asks for a count and seed, then a file name, and writes that many takes of one patch in the
 * chosen format. An SFZ gets a single file holding the takes; other formats get one file per take,
 * with names and takes matched by index. Files written are remembered in written_, which the next
 * run's replace question consults.
 */
#include "windows/export_variations.h"

#include "core/errors.h"
#include "dialogs/error_box.h"
#include "dialogs/file_error.h"
#include "dialogs/sample_save.h"
#include "edit/variations.h"
#include "formats/containers/sfz.h"
#include "formats/sample_writers.h"
#include "zones/round_robin.h"

#include <vector>

using namespace tph;

VariationsExport::VariationsExport(QWidget* parent) : Save(true, SampleFilters()), parent_(parent) {}

void VariationsExport::Run(const InstrumentState& patch, const ExportFormat& options, const RenderOptions& rendering,
                           const std::optional<OwnFile>& openInstrument)
{
    const std::optional<VariationsChoice> choice = AskVariations(parent_, last_);
    if (!choice)
        return;
    // Stored before the file dialog, so cancelling the save still hands these answers to the next
    // question.
    last_ = *choice;
    if (!Save.Execute(parent_))
        return;
    const ContainerFacts& container = ChosenContainer(Save);
    const ExportFormat format = HeldBy(container.Container, options);
    // Checked on what HeldBy returns for this container, not on the raw options, and before any
    // file is touched.
    if (std::string why = ExportFormatProblem(format, RenderedValueCount(patch.Instrument)); !why.empty())
        throw RuntimeError("Export options: " + why);
    // A sampler's instrument holds every take, to be played in turn.
    const bool roundRobin = container.Zones == &SfzWriter();
    std::vector<std::string> names;
    if (roundRobin)
        names.push_back(Save.FileName);
    else
        for (int k = 1; k <= choice->Count; ++k)
            names.push_back(VariationFileName(Save.FileName, k, choice->Count));
    // All names are settled before the first write: refusing the third of four leaves none
    // written.
    for (const std::string& name : names) {
        const auto own = written_.find(name);
        if (!MayReplace(parent_, name, own == written_.end() ? std::nullopt : std::optional(own->second),
                        openInstrument))
            return;
    }
    HourGlass hourGlass;
    const std::vector<InstrumentState> takes = Variations(patch, choice->Seed, choice->Count, rendering.Jobs);
    if (roundRobin) {
        std::vector<std::string> problems;
        OnFile(Save.FileName, [&] { problems = WriteRoundRobin(Save.FileName, format, takes, rendering); });
        // Recorded before the problems are raised, so an incomplete file still counts as written
        // here.
        if (std::optional<OwnFile> own = OwnFileOf(Save.FileName))
            written_[Save.FileName] = *own;
        if (!problems.empty()) {
            std::string text = "Written without these zones:";
            for (const std::string& p : problems)
                text += "\n" + p;
            throw RuntimeError(text);
        }
        return;
    }
    for (std::size_t k = 0; k < takes.size(); ++k) {
        const std::string& name = names[k];
        OnFile(name, [&] {
            WriteSampleFile(name, format, takes[k].Instrument, takes[k].WaveTable1, takes[k].WaveTable2, rendering);
        });
        if (std::optional<OwnFile> own = OwnFileOf(name))
            written_[name] = *own;
    }
}
