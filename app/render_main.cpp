// tessaphon-render: renders instruments to sample files without a window.

#include "core/errors.h"
#include "export_arguments.h"
#include "core/instrument.h"
#include "files/instrument_file.h"
#include "files/posix_file.h"
#include "edit/randomise.h"
#include "dsp/real48.h"
#include "render/renderer.h"
#include "formats/sample_format.h"
#include "formats/sample_writers.h"
#include "render/task_pool.h"
#include "dsp/wave_kind.h"
#include "core/whole_number.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace tph;

constexpr const char* Program = "tessaphon-render";

const char* const UsageText =
    "Usage: tessaphon-render [--format wav|raw|xi] [--length SECONDS] [OPTION...]\n"
    "                        [INSTRUMENT.TPH] OUTPUT\n"
    "       tessaphon-render [--format wav|raw|xi] [--length SECONDS] [OPTION...]\n"
    "                        --output-dir DIR INSTRUMENT.TPH...\n"
    "       tessaphon-render [--format wav|raw|xi] [--length SECONDS] [OPTION...]\n"
    "                        --random SEED[:COUNT] --output-dir DIR\n";

const char* const HelpText =
    "Renders a Tessaphon instrument to a mono sample file, by default 16-bit\n"
    "44100 Hz without loop: the rendering itself.\n"
    "\n"
    "Without INSTRUMENT.TPH the instrument of a freshly started Tessaphon is\n"
    "rendered (two sines). OUTPUT \"-\" writes to standard output. The second\n"
    "form writes each instrument to DIR/NAME.EXT, NAME being the instrument\n"
    "file's name without its extension; an instrument whose NAME an earlier\n"
    "one already has is not rendered and counts as a failure. No output is\n"
    "ever written over one of the instrument files given (compared as files,\n"
    "whatever their names): that instrument is not rendered and counts as a\n"
    "failure.\n"
    "\n"
    "Options:\n"
    "  --format wav|raw|xi  WAVE, headerless 16-bit or extended instrument (XI);\n"
    "                       by default from OUTPUT's extension, else WAVE\n"
    "  --length SECONDS     sample length, replacing the instrument's own\n"
    "  --output-dir DIR     render every INSTRUMENT.TPH into DIR\n"
    "  --random SEED[:COUNT]  write COUNT (default 1, at most 1000) random\n"
    "                       instruments DIR/random-SEED-K.tph, K = 1..COUNT, each\n"
    "                       with its sample; instrument K is the one the program's\n"
    "                       Randomise makes from seed SEED+K-1 (SEED: 0 to 2^64-1)\n"
    "%s"
    "  --jobs N             threads to render with, 1 to 256 (default: the\n"
    "                       processors online); the samples are the same for\n"
    "                       every N\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 when every sample was written, 1 when one failed, 2 for a\n"
    "usage error.\n";

using Format = SampleContainer;

struct Options {
    std::optional<Format> format;
    std::optional<Real48> length;
    std::optional<std::string> outputDir;
    int jobs = 0; // 0: the processors online
    std::vector<std::string> files;
    std::optional<std::string> random;
    ExportOptions exportOptions;
};

[[noreturn]] void UsageError(const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n%s", Program, why.c_str(), UsageText);
    std::exit(2);
}

std::optional<Format> FormatNamed(std::string_view name) { return ContainerNamed(name); }

const char* Extension(Format f) { return ContainerExtension(f); }

// Digits with an optional point and exponent, nothing else: no sign, no
// spaces, no hexadecimal, infinity or NaN.
bool IsPlainNumber(std::string_view s)
{
    std::size_t i = 0, digits = 0;
    auto run = [&] {
        std::size_t n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++n;
        return n;
    };
    digits += run();
    if (i < s.size() && s[i] == '.') {
        ++i;
        digits += run();
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (run() == 0)
            return false;
    }
    return i == s.size();
}

Real48 ParseLength(const std::string& text)
{
    if (!IsPlainNumber(text))
        UsageError("bad --length value '" + text + "': expected a number of seconds");
    errno = 0;
    long double v = std::strtold(text.c_str(), nullptr);
    if (errno == ERANGE && v != 0.0L)
        UsageError("--length value '" + text + "' is out of range");
    try {
        return ToReal48(v);
    } catch (const RuntimeError&) {
        UsageError("--length value '" + text + "' is out of range");
    }
}

int ParseJobs(const std::string& text)
{
    const auto n = ParseWholeNumber(text, 256);
    if (!n || *n < 1)
        UsageError("bad --jobs value '" + text + "': expected a number of threads from 1 to 256");
    return static_cast<int>(*n);
}

bool IsInstrumentName(const std::string& name)
{
    const std::string stem = std::filesystem::path(name).extension().string();
    return stem.size() == 4 && stem[0] == '.' && (stem[1] | 0x20) == 't' && (stem[2] | 0x20) == 'p' &&
           (stem[3] | 0x20) == 'h';
}

Options ParseArguments(int argc, char** argv)
{
    Options o;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsDone || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            o.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            std::fputs("\n", stdout);
            std::printf(HelpText, ExportHelpText);
            std::exit(0);
        }
        if (arg == "--version") {
            std::printf("%s %s\n", Program, TPH_VERSION);
            std::exit(0);
        }
        if (IsExportFlag(arg)) {
            TakeExportFlag(o.exportOptions, arg);
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        if (name != "--format" && name != "--length" && name != "--output-dir" && name != "--random" &&
            name != "--jobs" &&
            !IsExportOption(name))
            UsageError("unknown option '" + arg + "'");
        if (!hasValue) {
            if (i + 1 >= argc)
                UsageError("option '" + name + "' needs a value");
            value = argv[++i];
        }
        if (IsExportOption(name)) {
            if (std::string why = TakeExportOption(o.exportOptions, name, value); !why.empty())
                UsageError(why);
        } else if (name == "--format") {
            o.format = FormatNamed(value);
            if (!o.format)
                UsageError("unknown format '" + value + "': expected wav, raw or xi");
        } else if (name == "--length") {
            o.length = ParseLength(value);
        } else if (name == "--random") {
            o.random = value;
        } else if (name == "--jobs") {
            o.jobs = ParseJobs(value);
        } else {
            if (value.empty())
                UsageError("--output-dir needs a folder name");
            o.outputDir = value;
        }
    }
    if (o.random) {
        if (!o.outputDir)
            UsageError("--random needs --output-dir");
        if (!o.files.empty())
            UsageError("--random takes no instrument files");
    } else if (o.outputDir) {
        if (o.files.empty())
            UsageError("no instrument files given");
    } else if (o.files.empty()) {
        UsageError("no output file given");
    } else if (o.files.size() > 2) {
        UsageError("too many arguments; use --output-dir to render several instruments");
    } else if (o.files.size() == 1 && IsInstrumentName(o.files[0])) {
        // Alone, the name is the output: the instrument it names would be
        // replaced by a rendering of the fresh program's.
        UsageError("'" + o.files[0] + "' is an instrument file, not an output; name the output after it");
    }
    return o;
}

Format FormatFor(const Options& o, const std::string& output)
{
    if (o.format)
        return *o.format;
    auto dot = output.rfind('.');
    auto slash = output.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        if (auto f = FormatNamed(std::string_view(output).substr(dot + 1)))
            return *f;
    return Format::Wave;
}

// Where a batch's renderings put their messages, so that they can be shown
// in the order of the files however the renderings overlap.
thread_local std::string* Messages = nullptr;

void Say(const std::string& line)
{
    if (Messages)
        *Messages += line;
    else
        std::fputs(line.c_str(), stderr);
}

void Report(const std::string& file, const char* text)
{
    Say(std::string(Program) + ": " + file + ": " + text + "\n");
}

// Builds both tables for the stored kinds from silence, as loading the
// instrument in the program does; a custom waveform that cannot be read
// leaves its table silent, which a warning says.
void BuildTables(const TInstrumentRec& rec, const std::string& instrumentFile, WaveTable& t1, WaveTable& t2)
{
    t1.fill(0);
    t2.fill(0);
    WaveTable* tables[2] = {&t1, &t2};
    for (int osc = 1; osc <= 2; ++osc) {
        const std::uint8_t kind = osc == 1 ? rec.Osc1Kind : rec.Osc2Kind;
        if (BuildWaveTable(rec, osc, kind, *tables[osc - 1]) == BuildResult::CustomUnreadable) {
            const std::string custom = (osc == 1 ? rec.Osc1CustomFile : rec.Osc2CustomFile).str();
            Say(std::string(Program) + ": warning: " + instrumentFile + ": oscillator " + std::to_string(osc) +
                "'s custom waveform file \"" + custom + "\" cannot be read; that oscillator stays silent\n");
        }
    }
}

struct RandomRange {
    std::uint64_t seed;
    std::uint64_t count;
};

RandomRange ParseRandom(const std::string& text)
{
    const auto colon = text.find(':');
    const std::string_view all(text);
    const auto seed = ParseWholeNumber(all.substr(0, colon), UINT64_MAX);
    if (!seed)
        UsageError("bad --random seed '" + std::string(all.substr(0, colon)) + "': expected 0 to 18446744073709551615");
    if (colon == std::string::npos)
        return {*seed, 1};
    const auto count = ParseWholeNumber(all.substr(colon + 1), 1000);
    if (!count || *count == 0)
        UsageError("bad --random count '" + std::string(all.substr(colon + 1)) + "': expected 1 to 1000");
    return {*seed, *count};
}

// Whether rendering the instrument file into `output` would stop the
// program with a usage error (options the instrument's length cannot take).
bool StopsWithUsageError(const Options& o, const std::string& instrumentFile, const std::string& output)
{
    TInstrumentRec rec;
    try {
        LoadInstrument(instrumentFile, rec);
    } catch (const RuntimeError&) {
        return false; // reported, and the batch goes on
    }
    if (o.length)
        rec.SampleLength = *o.length;
    try {
        return !FormatProblem(o.exportOptions.For(FormatFor(o, output)), RenderedSampleCount(rec)).empty();
    } catch (const RuntimeError&) {
        return false;
    }
}

// Renders one instrument (none: the fresh program's) into `output`; `given`
// brings one already made, with its tables.
bool RenderOne(const Options& o, const std::string* instrumentFile, const std::string& output,
               const RenderOptions& render, const InstrumentState* given = nullptr)
{
    TInstrumentRec rec;
    WaveTable t1, t2;
    const std::string& source = instrumentFile ? *instrumentFile : output;
    try {
        if (given) {
            rec = given->Instrument;
            t1 = given->WaveTable1;
            t2 = given->WaveTable2;
        } else {
            if (instrumentFile) {
                LoadInstrument(*instrumentFile, rec);
            } else {
                rec = FreshInstrument();
            }
            BuildTables(rec, source, t1, t2);
        }
    } catch (const RuntimeError& e) {
        Report(source, e.what());
        return false;
    }
    if (o.length)
        rec.SampleLength = *o.length;
    try {
        const SampleFormat format = o.exportOptions.For(FormatFor(o, output));
        if (std::string why = FormatProblem(format, RenderedSampleCount(rec)); !why.empty())
            UsageError(why);
        const auto loop = WriteSampleFile(output, format, rec, t1, t2, render);
        if (loop && !loop->Exact)
            Say(std::string(Program) + ": warning: " + output + ": at " + std::to_string(format.Rate) +
                " Hz whole periods do not fit a loop of 2 seconds; its length is rounded to " +
                std::to_string(loop->End - loop->Start) + " values, so its seam is off by a fraction of a value\n");
    } catch (const InOutError& e) {
        // Writing failed: the output is at fault.
        Report(output == "-" ? std::string("standard output") : output, e.what());
        return false;
    } catch (const RuntimeError& e) {
        // The instrument's values failed to render.
        Report(source == "-" ? std::string("standard output") : source, e.what());
        return false;
    }
    return true;
}

// The instrument files by device and inode, so that an output that is one
// of them under any name (a link, another spelling) is found; writing it
// would destroy the instrument. Taken once: no rendering replaces an input.
class InputFiles {
public:
    explicit InputFiles(std::span<const std::string> inputs)
    {
        for (const std::string& input : inputs)
            if (auto id = IdentityOf(input))
                ids_.emplace_back(*id, &input);
    }
    const std::string* WrittenBy(const std::string& output) const
    {
        if (auto id = output == "-" ? std::nullopt : IdentityOf(output))
            for (const auto& [inputId, input] : ids_)
                if (inputId == *id)
                    return input;
        return nullptr;
    }

private:
    std::vector<std::pair<FileId, const std::string*>> ids_;
};

bool RenderUnlessOverInput(const Options& o, const std::string* instrumentFile, const std::string& output,
                           const InputFiles& inputs, const RenderOptions& render)
{
    if (const std::string* input = inputs.WrittenBy(output)) {
        Report(instrumentFile ? *instrumentFile : output,
               ("the output " + output + " is the input file " + *input + "; not rendered").c_str());
        return false;
    }
    return RenderOne(o, instrumentFile, output, render);
}

// --random: each instrument is made here and saved beside its sample.
bool RenderRandom(const Options& o, const std::filesystem::path& dir, Format format, const RenderOptions& render)
{
    const RandomRange range = ParseRandom(*o.random);
    bool allWritten = true;
    for (std::uint64_t k = 1; k <= range.count; ++k) {
        const std::string name = "random-" + std::to_string(range.seed) + "-" + std::to_string(k);
        const std::string file = (dir / (name + ".tph")).string();
        const InstrumentState s = RandomInstrument(range.seed + (k - 1));
        try {
            SaveInstrument(file, s.Instrument);
        } catch (const RuntimeError& e) {
            Report(file, e.what());
            allWritten = false;
            continue;
        }
        allWritten = RenderOne(o, &file, (dir / (name + Extension(format))).string(), render, &s) && allWritten;
    }
    return allWritten;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = ParseArguments(argc, argv);
    const int jobs = o.jobs ? o.jobs : OnlineCores();
    if (!o.outputDir) {
        if (o.files.size() == 1)
            return RenderOne(o, nullptr, o.files[0], {jobs}) ? 0 : 1;
        return RenderUnlessOverInput(o, &o.files[0], o.files[1], InputFiles(std::span(o.files).first(1)), {jobs})
                   ? 0
                   : 1;
    }
    const Format format = o.format.value_or(Format::Wave);
    std::filesystem::path dir(*o.outputDir);
    bool allWritten = true;
    if (o.random)
        return RenderRandom(o, dir, format, {jobs}) ? 0 : 1;
    // Each output name belongs to the first instrument that maps to it, so
    // a later one of the same name cannot silently replace its sample.
    std::map<std::string, const std::string*> claimed;
    const InputFiles inputs(o.files);
    struct Target {
        std::string output;
        const std::string* owner; // the file it belongs to: this one, or an earlier one
    };
    std::vector<Target> targets;
    for (const std::string& file : o.files) {
        const std::string name = std::filesystem::path(file).stem().string();
        const std::string output = (dir / (name + Extension(format))).string();
        targets.push_back({output, claimed.emplace(output, &file).first->second});
    }
    // A file whose options are a usage error stops the batch there, as it
    // would one file after another: the files after it are not rendered.
    std::size_t count = 0;
    while (count < o.files.size() &&
           !(targets[count].owner == &o.files[count] && !inputs.WrittenBy(targets[count].output) &&
             StopsWithUsageError(o, o.files[count], targets[count].output)))
        ++count;
    // The files share the threads; each rendering gets its share of them.
    const int batch = static_cast<int>(std::clamp<std::size_t>(count, 1, static_cast<std::size_t>(jobs)));
    const RenderOptions each{std::max(1, jobs / batch)};
    struct Outcome {
        bool written = false;
        std::string messages;
    };
    RunInOrder(
        batch, count,
        [&](std::size_t i) {
            Outcome r;
            Messages = &r.messages;
            const std::string& file = o.files[i];
            const Target& t = targets[i];
            if (t.owner != &file)
                Report(file, (t.output + " is already the output of " + *t.owner + "; not rendered").c_str());
            else
                r.written = RenderUnlessOverInput(o, &file, t.output, inputs, each);
            Messages = nullptr;
            return r;
        },
        [&](std::size_t, const Outcome& r) {
            std::fputs(r.messages.c_str(), stderr);
            allWritten = r.written && allWritten;
        });
    if (count < o.files.size()) // reports its messages and stops
        RenderUnlessOverInput(o, &o.files[count], targets[count].output, inputs, each);
    return allWritten ? 0 : 1;
}
