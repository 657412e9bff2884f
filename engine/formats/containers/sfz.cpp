/*
 * Writes one instrument, or several takes of it, as a text of regions and a folder of sample
 * files. WriteTakes does the work for both entry points: it refuses what cannot be written,
 * settles the keys and file name of each zone in a list of Region, then builds the text and the
 * samples from that one list, so the names in both agree. Those checks come before the folder is
 * made, so a refusal leaves the disk as it was. Samples are committed ahead of the text that names
 * them.
 */
#include "formats/containers/sfz.h"

#include "core/errors.h"
#include "core/note_name.h"
#include "edit/variations.h"
#include "files/out_file.h"
#include "formats/sample_writers.h"
#include "zones/key_map.h"
#include "zones/sampler_tuning.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <iterator>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tph {

namespace {

constexpr int LowestKey = 0;
constexpr int HighestKey = 127;

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A value runs to the end of its line or the next opcode, so a sample path
// is written last on its line; what would end it early cannot be written.
void CheckFolderName(const std::string& name)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
    // count as below 0x20 and be refused.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '=' || c == 0x7f)
            throw RuntimeError("the samples' folder \"" + name +
                               "\" cannot be named in an SFZ file: its name holds a character (such as = < > or a "
                               "control character) that ends a value there");
    if (name.empty() || name.front() == ' ' || name.back() == ' ')
        throw RuntimeError("the samples' folder \"" + name +
                           "\" cannot be named in an SFZ file: a name that starts or ends with a space is cut there");
}

// "pad-C-4.wav", "pad-Cs4.wav": '#' starts a directive in some readers.
std::string SampleFileName(const std::string& stem, int note, SampleContainer samples, std::set<std::string>& taken)
{
    std::string n = NoteName(note);
    for (char& c : n)
        if (c == '#')
            c = 's';
    const std::string ext = ContainerExtension(samples);
    std::string name = stem + "-" + n + ext;
    // The insert both tests and reserves the name. A second zone on the same note counts from 2:
    // "pad-C-4.wav", then "pad-C-4-2.wav". The set is shared by the takes, so no two regions get
    // the same file.
    for (int i = 2; !taken.insert(name).second; ++i)
        name = stem + "-" + n + "-" + std::to_string(i) + ext;
    return name;
}

// `made` tells the caller whether the folder is its own to remove after a failure; a folder that
// was there already is accepted and leaves it false.
void MakeFolder(const std::string& folder, bool& made)
{
    made = false;
    if (::mkdir(folder.c_str(), 0777) == 0) {
        made = true;
        return;
    }
    // Kept at once, because the stat below may overwrite errno.
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    if (err == EEXIST)
        throw InOutError::WithText(ioAccessDenied, "\"" + folder + "\" is there and is not a folder");
    throw InOutError::FromErrno(err);
}

// A zone that has keys, held as indices into the takes and their zones. File is the bare name: the
// text puts the folder's name before it, the disk path the whole folder.
struct Region {
    std::size_t Take;
    std::size_t Zone;
    KeyRange Keys;
    std::string File;
};

std::string SfzText(const std::vector<const ZoneSet*>& takes, const std::vector<Region>& regions,
                    const std::string& folderName)
{
    std::string t = "// ";
    for (const char c : takes.front()->Name)
        t += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    t.erase(t.find_last_not_of(' ') + 1); // the blanks that fill the name's field
    t += "\n";
    for (const Region& r : regions) {
        const PreparedSample& s = takes[r.Take]->Zones[r.Zone].Sample;
        const SamplerTuning tuning = SamplerTuningFor(s.Pitch);
        t += "<region> lokey=" + std::to_string(r.Keys.Low) + " hikey=" + std::to_string(r.Keys.High) +
             " pitch_keycenter=" + std::to_string(tuning.RootKey) + " tune=" + std::to_string(tuning.Cents);
        // A single take gets no sequence opcodes. Of three takes, the second (Take 1) gets
        // seq_length=3 seq_position=2.
        if (takes.size() > 1)
            t += " seq_length=" + std::to_string(takes.size()) + " seq_position=" + std::to_string(r.Take + 1);
        // Loop->End is one past the last value, while loop_end is the last value played: Start 100
        // and End 200 give loop_start=100 loop_end=199.
        if (s.Loop)
            t += " loop_mode=loop_continuous loop_start=" + std::to_string(s.Loop->Start) +
                 " loop_end=" + std::to_string(s.Loop->End - 1);
        else
            t += " loop_mode=no_loop";
        t += " sample=" + folderName + "/" + r.File + "\n";
    }
    return t;
}

// Every take's regions; with more than one take, a sampler plays them in turn.
void WriteTakes(const std::string& path, const std::vector<const ZoneSet*>& takes, const TInstrumentRec& Instrument,
                std::size_t maxZones)
{
    const SampleContainer samples = takes.front()->SampleFiles;
    if (std::find(std::begin(SfzSampleContainers), std::end(SfzSampleContainers), samples) ==
        std::end(SfzSampleContainers))
        throw RuntimeError(std::string("an SFZ file names WAVE, FLAC or Ogg Vorbis samples, not ") +
                           FactsOf(samples).Description + " files");
    if (path == "-")
        throw RuntimeError("an SFZ instrument is a file and a folder of samples: it cannot go to standard output");
    for (const ZoneSet* zones : takes) {
        if (zones->Zones.empty())
            throw RuntimeError("an SFZ instrument needs at least one zone");
        if (zones->Zones.size() > maxZones)
            throw RuntimeError("an SFZ instrument holds at most " + std::to_string(maxZones) + " zones, one a key");
    }
    const std::string folder = SfzSampleFolder(path);
    const std::string folderName = BaseName(folder);
    CheckFolderName(folderName);

    std::vector<Region> regions;
    std::set<std::string> taken;
    for (std::size_t take = 0; take < takes.size(); ++take) {
        const ZoneSet& zones = *takes[take];
        const std::string stem =
            takes.size() > 1 ? VariationFileName(folderName, static_cast<int>(take) + 1, static_cast<int>(takes.size()))
                             : folderName;
        const std::vector<KeyRange> keys =
            KeyRanges(KeyMap(zones, LowestKey, HighestKey), LowestKey, zones.Zones.size());
        // A zone without keys gets neither a region nor a file, and uses up no file name.
        for (std::size_t i = 0; i < zones.Zones.size(); ++i)
            if (keys[i].Low >= 0) // no key plays a zone crowded out by its neighbours
                regions.push_back({take, i, keys[i], SampleFileName(stem, zones.Zones[i].Note, samples, taken)});
    }
    const std::string text = SfzText(takes, regions, folderName);

    bool made = false;
    MakeFolder(folder, made);
    try {
        // Every file is written before any is named, so a fault on the
        // way (a full disk) leaves none; the text comes last, naming
        // only samples that are there.
        std::vector<std::unique_ptr<OutFile>> files;
        for (const Region& r : regions) {
            files.push_back(std::make_unique<OutFile>(folder + "/" + r.File));
            WritePreparedSample(*files.back(), samples, takes[r.Take]->Zones[r.Zone].Sample, Instrument);
        }
        // The text is written out before the first Commit, so a fault in writing it still stops
        // the export with no sample named.
        OutFile sfz(path);
        sfz.Write(text.data(), text.size());
        for (const auto& f : files)
            f->Commit();
        sfz.Commit();
    } catch (...) {
        // The OutFiles live inside the try block, so they are destroyed before this runs. rmdir
        // removes only an empty folder: once a sample has been committed it fails, and the folder
        // stays.
        if (made)
            ::rmdir(folder.c_str()); // only when nothing was named in it
        throw;
    }
}

class SfzContainer final : public ZoneContainerWriter {
public:
    // 127 - 0 + 1 = 128, one zone for each key.
    std::size_t MaxZones() const override { return HighestKey - LowestKey + 1; }

    void Write(const std::string& path, const ZoneSet& zones, const TInstrumentRec& Instrument) const override
    {
        WriteTakes(path, {&zones}, Instrument, MaxZones());
    }
};

} // namespace

std::string SfzSampleFolder(const std::string& path)
{
    // The dot is sought in the last part of the path alone, so "a.b/pad" becomes
    // "a.b/pad-samples". In "x/pad.sfz" the base has 7 characters with the dot at 3, so the last 4
    // of the path's 9 are cut. A name such as ".sfz" counts as having no extension.
    const std::string base = BaseName(path);
    const auto dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return path + "-samples";
    return path.substr(0, path.size() - (base.size() - dot));
}

void WriteSfzRoundRobin(const std::string& path, const std::vector<ZoneSet>& takes, const TInstrumentRec& Instrument)
{
    if (takes.empty())
        throw RuntimeError("an SFZ round robin needs at least one take");
    // The pointers lead into `takes`, so the loop must bind by reference; pointers to copies would
    // dangle. One take alone comes out just as SfzContainer::Write would write it.
    std::vector<const ZoneSet*> all;
    for (const ZoneSet& t : takes)
        all.push_back(&t);
    WriteTakes(path, all, Instrument, SfzWriter().MaxZones());
}

const ZoneContainerWriter& SfzWriter()
{
    static const SfzContainer writer;
    return writer;
}

} // namespace tph
