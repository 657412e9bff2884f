// tessaphon-render: renders instruments to sample files without a window.

#include "core/errors.h"
#include "core/instrument.h"
#include "core/instrument_state.h"
#include "core/whole_number.h"
#include "dsp/real48.h"
#include "dsp/wave_kind.h"
#include "edit/control_table.h"
#include "edit/randomise.h"
#include "edit/variations.h"
#include "export_arguments.h"
#include "manifest.h"
#include "progress.h"
#include "shard.h"
#include "files/instrument_file.h"
#include "files/instrument_name.h"
#include "files/out_file.h"
#include "files/posix_file.h"
#include "formats/export_format.h"
#include "formats/containers/sfz.h"
#include "formats/patch_reader.h"
#include "formats/sample_facts.h"
#include "formats/sample_writers.h"
#include "render/renderer.h"
#include "render/task_pool.h"
#include "stop_signals.h"
#include "zones/round_robin.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace tph;

// Turns command-line arguments into a list of jobs, each pairing an instrument record with an
// output, and renders those jobs on a pool of threads. ParseArguments fills an Options, Run has
// FileJobs, RandomJobs or VariationJobs build the Job list, and Render carries out one Job at a
// time. A job that must not be rendered stays in the list with its reason, so it is reported in
// its place among the others. Usage errors are thrown as UsageProblem and caught in main, so the
// checks that raise them have to run before the first file or folder is made.
constexpr const char* Program = "tessaphon-render";

// Printed both by --help and after a usage error. Both places pass it as plain data, not as a
// format, so a percent sign here would need no doubling.
const char* const UsageText =
    "Usage: tessaphon-render [--format FORMAT] [--length SECONDS] [OPTION...]\n"
    "                        [INSTRUMENT.TPH|SAMPLE] OUTPUT\n"
    "       tessaphon-render [--format FORMAT] [--length SECONDS] [OPTION...]\n"
    "                        --output-dir DIR INSTRUMENT.TPH...\n"
    "       tessaphon-render [--format FORMAT] [--length SECONDS] [OPTION...]\n"
    "                        --random SEED[:COUNT] --output-dir DIR\n"
    "       tessaphon-render [--format FORMAT] [--length SECONDS] [OPTION...]\n"
    "                        --variations N [--seed SEED] [INSTRUMENT.TPH] OUTPUT\n";

// This text is a printf format, unlike UsageText: its one %s takes ExportHelpText, and a literal
// percent sign has to be written twice, as in "5 to 15 %%".
const char* const HelpText =
    "Renders a Tessaphon instrument to a mono sample file, by default 16-bit\n"
    "44100 Hz without loop: the rendering itself.\n"
    "\n"
    "Without INSTRUMENT.TPH the instrument of a freshly started Tessaphon is\n"
    "rendered: the two sines its settings name (the window itself starts\n"
    "silent, both oscillators \"None\", until a waveform is chosen).\n"
    "OUTPUT \"-\" writes to standard output. The second form writes\n"
    "each instrument to DIR/NAME.EXT, NAME being the instrument file's name\n"
    "without its extension; an instrument whose NAME an earlier one already\n"
    "has is not rendered and counts as a failure. No output is ever written\n"
    "over one of the instrument files given (compared as files, whatever their\n"
    "names): that instrument is not rendered and counts as a failure. Each\n"
    "instrument file is read once, before anything is written; one whose size\n"
    "or values Tessaphon never writes is refused, naming the first bad field.\n"
    "\n"
    "A sample that carries its patch (see --patch) stands for the instrument\n"
    "it was rendered from wherever an instrument file does; one without a\n"
    "patch, or with a damaged one, is refused. An OUTPUT ending in .tph gets\n"
    "the instrument file itself instead of a sample.\n"
    "\n"
    "Options:\n"
    "  --format FORMAT      wav (WAVE), raw (headerless 16-bit), xi (extended\n"
    "                       instrument), iti (Impulse Tracker instrument), flac\n"
    "                       (FLAC, lossless), ogg (Ogg Vorbis, quality 0.6), sfz\n"
    "                       (SFZ text and its WAVE files) or sf2 (SoundFont 2);\n"
    "                       by default from OUTPUT's extension, else WAVE\n"
    "  --length SECONDS     sample length, 0.05 to 500, replacing the\n"
    "                       instrument's own\n"
    "  --output-dir DIR     render every INSTRUMENT.TPH into DIR, made (with its\n"
    "                       parents) when it is missing\n"
    "  --random SEED[:COUNT]  write COUNT (default 1, at most 1000) random\n"
    "                       instruments DIR/random-SEED-K.tph, K = 1..COUNT, each\n"
    "                       with its sample; instrument K is the one the program's\n"
    "                       Randomise makes from seed SEED+K-1 (every seed 0 to\n"
    "                       2^64-1)\n"
    "  --variations N       write N (2 to 128) variations of the instrument as\n"
    "                       OUTPUT numbered before its extension (pad.wav gives\n"
    "                       pad-01.wav, pad-02.wav, ...; three digits from 100\n"
    "                       on); variation K is the window's Mutate of it with\n"
    "                       seed SEED+K-1: two to four sliders moved by 5 to 15 %%,\n"
    "                       the waveforms and the level kept; an .sfz OUTPUT is one\n"
    "                       round robin of all N (seq_length, seq_position)\n"
    "  --seed SEED          the first variation's seed, 0 to 2^64-1 (default 1;\n"
    "                       after 2^64-1 the seeds go on from 0)\n"
    "%s"
    "  --manifest FILE      write FILE, one JSON line for each sample written\n"
    "                       (see docs/manifest.schema.json): its name, seed, every\n"
    "                       control's value, length, rate, bits, peak, pitch, loop\n"
    "  --shard K/N          write only part K of N of a --random, --variations or\n"
    "                       --output-dir job: its files from floor((K-1) x FILES\n"
    "                       / N) up to, without, floor(K x FILES / N), counted\n"
    "                       from 0, so that the N parts together are the whole\n"
    "                       job (N at most 1000000)\n"
    "  --quiet              no progress line (one is shown on a terminal while a\n"
    "                       --random, --variations or --output-dir job runs past\n"
    "                       a second)\n"
    "  --force              render instrument files that are refused otherwise\n"
    "  --jobs N             threads to render with, 1 to 256 (default: the\n"
    "                       processors online); the samples are the same for\n"
    "                       every N\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "  --list-formats       show the names --format takes, one a line, and exit\n"
    "\n"
    "A file appears only when it is complete; an interrupted run (SIGINT,\n"
    "SIGTERM, SIGHUP) leaves no partial file and keeps the old ones.\n"
    "\n"
    "Exit status: 0 when every sample was written, 1 when one failed (also\n"
    "when nothing reads an output any more), 2 for a usage error, 128 + N when\n"
    "stopped by signal N.\n";


// A usage error, found before anything is written.
struct UsageProblem {
    // Holds the bare reason; main puts the program's name before it and the usage text after it,
    // then exits with status 2.
    std::string why;
};

// Being noreturn, it lets the parsers below dereference an optional straight after the test that
// calls it.
[[noreturn]] void UsageError(const std::string& why) { throw UsageProblem{why}; }

// Seeds run from seed to seed + count - 1. ParseRandom refuses a range whose last seed would not
// fit in 64 bits, so adding an index below count cannot wrap.
struct RandomRange {
    std::uint64_t seed = 0;
    std::uint64_t count = 0;
};

// An empty optional means the option was not given, which the checks of combinations at the end of
// ParseArguments depend on. A repeated --format, --length or similar option simply replaces the
// earlier value.
struct Options {
    // When empty, a single output's extension decides through ContainerFor, while --random and
    // --output-dir jobs fall back to WAVE.
    std::optional<SampleContainer> container; // --format
    std::optional<Real48> length;
    std::optional<std::string> outputDir;
    int jobs = 0; // 0: the processors online
    bool force = false;
    bool quiet = false;
    // The operands in the order given. Without --output-dir the last one is the output, and a
    // first of two is the instrument.
    std::vector<std::string> files;
    std::optional<RandomRange> random;
    std::optional<int> variations;
    std::optional<std::uint64_t> seed; // --seed, for the variations
    std::optional<std::string> manifest;
    std::optional<Shard> shard;
    ExportOptions exportOptions;
};

// Digits with an optional point and exponent, nothing else: no sign, no
// spaces, no hexadecimal, infinity or NaN.
bool IsPlainNumber(std::string_view s)
{
    // One index moves through the text while the lambda consumes digits, so "1.5e3" is taken as 1,
    // point, 5, e, 3.
    std::size_t i = 0, digits = 0;
    // Advances i past a run of digits and returns how many there were; zero is a valid answer that
    // the callers judge.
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
    // Digits are counted on both sides of the point together, so "5." and ".5" pass while "."
    // alone does not.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        // An exponent mark needs at least one digit after its optional sign: "1e" and "1e+" are
        // refused.
        if (run() == 0)
            return false;
    }
    // Whatever is left over makes the text invalid; "1.2.3" stops at its second point and fails
    // here.
    return i == s.size();
}

// The lengths the Instrument/Sample Settings window can set.
Real48 ParseLength(const std::string& text)
{
    // This has to come before strtold, which would also take leading spaces, signs, hexadecimal
    // and "nan". A NaN would pass the range test below, since both of its comparisons are false
    // for it.
    if (!IsPlainNumber(text))
        UsageError("bad --length value '" + text + "': expected a number of seconds");
    // The limits come from the slider's own end positions, so the command line and the window
    // share one range. The wording of the message below states them separately and must be kept in
    // step.
    const ControlEntry& slider = Control(ControlId::SampleLength);
    const long double shortest = SliderValue(slider, slider.Minimum), longest = SliderValue(slider, slider.Maximum);
    // strtold sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    const long double v = std::strtold(text.c_str(), nullptr);
    // ERANGE covers both directions: a number too large for long double and one too close to zero.
    if (errno == ERANGE || v < shortest || v > longest)
        UsageError("--length value '" + text + "' is outside 0.05 to 500 seconds");
    return ToReal48(v);
}

int ParseJobs(const std::string& text)
{
    // The upper bound of 256 goes to the parser, which leaves zero to be refused here. Zero must
    // not get through, because Options::jobs uses it for "not given".
    const auto n = ParseWholeNumber(text, 256);
    if (!n || *n < 1)
        UsageError("bad --jobs value '" + text + "': expected a number of threads from 1 to 256");
    return static_cast<int>(*n);
}

RandomRange ParseRandom(const std::string& text)
{
    // Without a colon, find gives npos and substr(0, npos) is the whole text, so the seed is
    // parsed the same way in both forms.
    const auto colon = text.find(':');
    const std::string_view all(text);
    const auto seed = ParseWholeNumber(all.substr(0, colon), UINT64_MAX);
    if (!seed)
        UsageError("bad --random seed '" + std::string(all.substr(0, colon)) + "': expected 0 to 18446744073709551615");
    // "7" alone means one instrument, made from seed 7.
    if (colon == std::string::npos)
        return {*seed, 1};
    const auto count = ParseWholeNumber(all.substr(colon + 1), 1000);
    if (!count || *count == 0)
        UsageError("bad --random count '" + std::string(all.substr(colon + 1)) + "': expected 1 to 1000");
    // Written as a subtraction so that the test itself cannot overflow; count is at least 1 by
    // now. With seed 2^64-1, a count of 1 gives 0 > 0 and passes, while a count of 2 gives 1 > 0
    // and is refused.
    if (*count - 1 > UINT64_MAX - *seed)
        UsageError("--random " + text + " goes past the last seed, 18446744073709551615");
    return {*seed, *count};
}

// The options, or nothing when --help or --version has answered.
std::optional<Options> ParseArguments(int argc, char** argv)
{
    // The loop reads each argument by itself, and rules between options are checked after it, so
    // options may stand in any order and mix with the operands.
    Options o;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is an operand, standing for standard output, and so is an empty argument.
        // After "--" even names that begin with a dash are operands.
        if (optionsDone || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            o.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        // Answers at once, without looking at later arguments or at the combination rules; a bad
        // argument before it has already thrown.
        if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            std::fputs("\n", stdout);
            std::printf(HelpText, ExportHelpText);
            return std::nullopt;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", Program, TPH_VERSION);
            return std::nullopt;
        }
        if (arg == "--list-formats") {
            // For scripts and the shell's completion.
            for (const ContainerFacts& c : Containers())
                std::printf("%s\n", c.Name);
            return std::nullopt;
        }
        if (arg == "--force") {
            o.force = true;
            continue;
        }
        if (arg == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (IsExportFlag(arg)) {
            // The export option functions return an empty string when they accept the argument and
            // the reason when they do not.
            if (std::string why = TakeExportFlag(o.exportOptions, arg); !why.empty())
                UsageError(why);
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Splits at the first equals sign, so "--manifest=a=b.json" gives the name "--manifest"
        // and the value "a=b.json".
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // Unknown names are refused before a value is looked for, so a misspelt last option is
        // reported as unknown and not as lacking a value.
        if (name != "--format" && name != "--length" && name != "--output-dir" && name != "--random" &&
            name != "--jobs" && name != "--variations" && name != "--seed" && name != "--manifest" &&
            name != "--shard" && !IsExportOption(name))
            UsageError("unknown option '" + arg + "'");
        if (!hasValue) {
            if (i + 1 >= argc)
                UsageError("option '" + name + "' needs a value");
            // The next argument is taken whatever it looks like, which lets "--manifest -" name
            // standard output. Advancing i keeps the value from being read again as an operand.
            value = argv[++i];
        }
        if (IsExportOption(name)) {
            if (std::string why = TakeExportOption(o.exportOptions, name, value); !why.empty())
                UsageError(why);
        } else if (name == "--format") {
            o.container = ContainerNamed(value);
            if (!o.container)
                UsageError("unknown format '" + value + "': expected " + ContainerNames());
        } else if (name == "--length") {
            o.length = ParseLength(value);
        } else if (name == "--random") {
            o.random = ParseRandom(value);
        } else if (name == "--variations") {
            o.variations = ParseVariationCount(value);
            if (!o.variations)
                UsageError("bad --variations count '" + value + "': expected 2 to 128");
        } else if (name == "--seed") {
            o.seed = ParseWholeNumber(value, UINT64_MAX);
            if (!o.seed)
                UsageError("bad --seed '" + value + "': expected 0 to 18446744073709551615");
        } else if (name == "--jobs") {
            o.jobs = ParseJobs(value);
        } else if (name == "--shard") {
            o.shard = ParseShard(value);
            if (!o.shard)
                UsageError("bad --shard value '" + value + "': expected K/N with 1 <= K <= N <= " +
                           std::to_string(MaxShards));
        } else if (name == "--manifest") {
            if (value.empty())
                UsageError("--manifest needs a file name");
            o.manifest = value;
        } else {
            // Only --output-dir can reach this branch, because the list of names above has refused
            // the rest. An option added to that list needs its own branch before this one.
            if (value.empty())
                UsageError("--output-dir needs a folder name");
            o.outputDir = value;
        }
    }
    // From here on the options are judged together, which is possible only once the last argument
    // has been read.
    if (std::string why = ExportOptionsProblem(o.exportOptions); !why.empty())
        UsageError(why);
    // --random is not tested here because it cannot go without --output-dir, which is checked
    // further down.
    if (o.shard && !o.outputDir && !o.variations)
        UsageError("--shard needs --random, --variations or --output-dir");
    if (o.seed && !o.variations)
        UsageError("--seed goes with --variations");
    // With --random and --output-dir excluded here, variations fall through to the single-output
    // rules below, so they end up with one or two operands, the last being the output.
    if (o.variations) {
        if (o.random || o.outputDir)
            UsageError("--variations takes one instrument and one OUTPUT, not --random or --output-dir");
        if (!o.files.empty() && o.files.back() == "-")
            UsageError("--variations writes several files; standard output cannot take them");
    }
    // Comparing an empty optional with a value is false, so this fires only for an explicit
    // --format sfz.
    if (o.container == SampleContainer::Sfz && !o.outputDir && !o.files.empty() && o.files.back() == "-")
        UsageError("--format sfz: an SFZ instrument is a file and a folder of samples; it cannot go to standard "
                   "output");
    // Each branch settles how many operands its mode takes. Run and VariationJobs rely on this
    // when they index files without testing its size.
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
    } else if (o.files.size() == 1 && IsInstrumentFileName(o.files[0])) {
        // Alone, the name is the output: the instrument it names would be
        // replaced by a rendering of the fresh program's.
        UsageError("'" + o.files[0] + "' is an instrument file, not an output; name the output after it");
    }
    return o;
}

SampleContainer ContainerFor(const Options& o, const std::string& output)
{
    // An explicit --format wins over the extension: with --format flac, an output named pad.wav is
    // written as FLAC.
    if (o.container)
        return *o.container;
    return ContainerOfFileName(output).value_or(SampleContainer::Wave);
}

// Where a batch's renderings put their messages, so that they can be shown
// in the order of the files however the renderings overlap.
thread_local std::string* Messages = nullptr;

void Say(const std::string& line)
{
    // The pointer belongs to the thread. While Run renders a job it points at that job's own text,
    // so no lock is needed; outside a rendering it is null and the line goes straight to standard
    // error.
    if (Messages)
        *Messages += line;
    else
        std::fwrite(line.data(), 1, line.size(), stderr);
}

// A name from a file's bytes, fit for a line of the terminal: a NUL would
// cut the line, an escape could move the cursor.
std::string Shown(std::string_view name)
{
    // An ESC byte comes out as the four characters \x1b. The backslash is escaped too, as \x5c, so
    // an escape in the output cannot be confused with the same characters in the name.
    std::string shown;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters; as unsigned they are kept, so UTF-8 names stay readable.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\') {
            // An escape takes four characters and the closing NUL.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

// A text of several lines (one for each zone) gets the name on each, once:
// a text that starts with the file's own name ("a.flac holds no ...") gets
// the whole name there instead.
void Report(const std::string& file, const std::string& text)
{
    // For the file in/a.flac, the line "a.flac holds no patch" becomes "in/a.flac holds no patch",
    // while "too short" becomes "in/a.flac: too short".
    const std::string base = std::filesystem::path(file).filename().string();
    std::size_t from = 0;
    for (;;) {
        // On the last line end is npos; end - from is then still at least as long as what remains,
        // and substr stops at the end of the text.
        const std::size_t end = text.find('\n', from);
        const std::string line = text.substr(from, end - from);
        // The prefix test must stay first: it guarantees that base.size() lies within the line,
        // and compare throws when its position is past the end. Asking for a space or "'s" after
        // the name keeps "a.flac2" from counting as "a.flac".
        const bool named = !base.empty() && line.rfind(base, 0) == 0 &&
                           (line.compare(base.size(), 1, " ") == 0 || line.compare(base.size(), 2, "'s") == 0);
        Say(std::string(Program) + ": " + (named ? file + line.substr(base.size()) : file + ": " + line) + "\n");
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
}

// Builds both tables for the stored kinds from silence, as loading the
// instrument in the program does; a custom waveform that cannot be read
// leaves its table silent, which a warning says.
void BuildTables(const TInstrumentRec& rec, const std::string& instrumentFile, WaveTable& t1, WaveTable& t2)
{
    // Clearing first matters because a table whose custom waveform cannot be read is used as it
    // stands, as silence.
    t1.fill(0);
    t2.fill(0);
    WaveTable* tables[2] = {&t1, &t2};
    for (int osc = 1; osc <= 2; ++osc) {
        const std::uint8_t kind = osc == 1 ? rec.Osc1Kind : rec.Osc2Kind;
        // An unreadable custom waveform is only a warning and the rendering goes on. A
        // RuntimeError is not caught here; both callers turn it into a failure of the instrument.
        if (BuildWaveTable(rec, osc, kind, *tables[osc - 1]) == BuildResult::CustomUnreadable) {
            // The name comes out of the instrument file's bytes, so it goes through Shown before
            // it reaches the terminal.
            const std::string custom = (osc == 1 ? rec.Osc1CustomFile : rec.Osc2CustomFile).str();
            Say(std::string(Program) + ": warning: " + instrumentFile + ": oscillator " + std::to_string(osc) +
                "'s custom waveform file \"" + Shown(custom) + "\" cannot be read; that oscillator stays silent\n");
        }
    }
}

// One sample to write, with all that is known of it before anything is
// written: the instrument as read (once) or made, or why it is not rendered.
struct Job {
    // "-" stands for standard output, which the code that compares files or collects folders has
    // to leave out.
    std::string output;
    std::string source; // the name messages give the instrument
    // When set, there may be no record at all, so this has to be tested before InstrumentOf is
    // called.
    std::optional<std::string> refused;
    std::optional<TInstrumentRec> instrument; // from a file, or the fresh program's
    // Variations set this as well. Where it is present its tables are used as they are, and no
    // waveform file is read again during rendering.
    std::optional<InstrumentState> made;      // --random: record and tables
    // Empty when no instrument file is to be saved beside the sample.
    std::string saveAs;                       // --random: the instrument file beside the sample
    std::optional<std::uint64_t> seed;        // --random, --variations: the one it was made from
    std::optional<std::string> instrumentFile; // the one read, or saved beside the sample
    std::vector<InstrumentState> takes;       // --variations into one round-robin instrument
};

// One of the two must be set; dereferencing neither would be undefined. Render and CheckFormats
// skip refused jobs first.
const TInstrumentRec& InstrumentOf(const Job& j) { return j.made ? j.made->Instrument : *j.instrument; }

std::string OutputName(const std::string& output) { return output == "-" ? std::string("standard output") : output; }

// The manifest's line for a file written.
void Describe(ManifestEntry& entry, const Job& job, const ExportFormat& format, const TInstrumentRec& rec)
{
    // A file name in the entry also marks it as filled: Run drops entries whose File is empty. The
    // record given here already carries the --length override, so it matches what was rendered.
    entry.File = job.output;
    entry.Instrument = job.instrumentFile;
    entry.Seed = job.seed;
    entry.Container = format.Container;
    entry.Record = rec;
}

// Renders one job; every failure becomes a message, none leaves the thread.
// `entry`, when given, is filled for the manifest once a sample file is
// written (and only then, even when it is written without some zones).
bool Render(const Options& o, const Job& job, const RenderOptions& render, ManifestEntry* entry)
{
    // The refusal found while the jobs were built is shown only now, so that it appears in the
    // job's own place among the messages.
    if (job.refused) {
        Report(job.source, *job.refused);
        return false;
    }
    try {
        // The instrument file is written first, and the sample is not attempted if that fails. It
        // keeps the instrument's own length, because --length is applied only to the copy made
        // below.
        if (!job.saveAs.empty()) {
            try {
                SaveInstrument(job.saveAs, job.made->Instrument);
            } catch (const RuntimeError& e) {
                Report(job.saveAs, e.what());
                return false;
            }
        }
        // A copy, because the job is shared as const and --length must change this rendering
        // alone.
        TInstrumentRec rec = InstrumentOf(job);
        if (o.length)
            rec.SampleLength = *o.length;
        // An instrument file for an output: the record itself, no rendering.
        if (IsInstrumentFileName(job.output)) {
            // Returning from here leaves the manifest entry empty, so an instrument file written
            // as the output gets no manifest line.
            try {
                SaveInstrument(job.output, rec);
            } catch (const RuntimeError& e) {
                Report(job.output, e.what());
                return false;
            }
            return true;
        }
        WaveTable t1{}, t2{};
        try {
            // Instruments made in memory bring their tables along; for the others the tables are
            // built now, on the rendering thread, with warnings going to this job's messages.
            if (job.made) {
                t1 = job.made->WaveTable1;
                t2 = job.made->WaveTable2;
            } else {
                BuildTables(rec, job.source, t1, t2);
            }
        } catch (const RuntimeError& e) {
            Report(job.source, e.what());
            return false;
        }
        const ExportFormat format = o.exportOptions.For(ContainerFor(o, job.output));
        try {
            // One job may hold many takes, which go into a single round-robin instrument. The rec,
            // t1 and t2 prepared above are not used on this path.
            if (!job.takes.empty()) {
                // The takes carry their own records, so --length has to be applied to each of them
                // and not just to rec.
                std::vector<InstrumentState> takes = job.takes;
                if (o.length)
                    for (InstrumentState& t : takes)
                        t.Instrument.SampleLength = *o.length;
                // The problems returned are for individual zones, so the manifest entry is filled
                // before they are looked at; the job still counts as failed if there is one.
                const std::vector<std::string> problems =
                    WriteRoundRobin(job.output, format, takes, render, entry ? &entry->Facts : nullptr);
                if (entry)
                    Describe(*entry, job, format, takes.front().Instrument); // the seed's own take
                for (const std::string& p : problems)
                    Report(job.output, p);
                return problems.empty();
            }
            const WrittenSample written =
                WriteSampleFile(job.output, format, rec, t1, t2, render, entry ? &entry->Facts : nullptr);
            // Done before the zone problems are judged, so a file written without some of its
            // zones still gets its manifest line while the job returns false.
            if (entry)
                Describe(*entry, job, format, rec);
            for (const ZoneProblem& p : written.ZoneProblems)
                Report(OutputName(job.output), p.Message);
            const auto& loop = written.Loop;
            if (written.OneShot)
                Say(std::string(Program) + ": " + job.output + ": " + OneShotNote + "\n");
            // Only a warning: the sample is written and the job succeeds. The length shown is End
            // - Start, the rounded loop in sample values.
            if (loop && !loop->Exact)
                Say(std::string(Program) + ": warning: " + job.output + ": at " + std::to_string(format.Rate) +
                    " Hz whole periods do not fit a loop of 2 seconds; its length is rounded to " +
                    std::to_string(loop->End - loop->Start) + " values, so its seam is off by a fraction of a value\n");
            if (!written.ZoneProblems.empty())
                return false; // the other zones are written
        } catch (const InOutError& e) {
            // Writing failed: the output is at fault.
            if (e.code() == EPIPE)
                Say(std::string(Program) + ": " + e.what() + "\n");
            else
                Report(OutputName(job.output), e.what());
            return false;
        } catch (const RuntimeError& e) {
            // The instrument's values failed to render.
            Report(OutputName(job.source), e.what());
            return false;
        }
    } catch (const std::exception& e) {
        // Last resort for exceptions that no inner handler took, such as running out of memory;
        // from here they become a failed job like the others.
        Report(OutputName(job.output), e.what());
        return false;
    }
    return true;
}

// The instrument files by device and inode, so that an output that is one
// of them under any name (a link, another spelling) is found; writing it
// would destroy the instrument.
class InputFiles {
public:
    // Order matters only for the message: when two names share one identity, WrittenBy returns the
    // one added first.
    void Add(const FileId& id, const std::string& name) { ids_.emplace_back(id, name); }
    // The pointer returned leads into ids_, so it must not be kept across a later Add, which may
    // move the elements.
    const std::string* WrittenBy(const std::string& output) const
    {
        // Standard output has no file to compare, and an output for which IdentityOf finds nothing
        // matches no input.
        if (auto id = output == "-" ? std::nullopt : IdentityOf(output))
            for (const auto& [inputId, input] : ids_)
                if (inputId == *id)
                    return &input;
        return nullptr;
    }

private:
    std::vector<std::pair<FileId, std::string>> ids_;
};

// Reads every instrument file once; what cannot be read, or is refused,
// becomes the job's message.
std::vector<Job> FileJobs(const std::vector<std::string>& files, const std::vector<std::string>& outputs, bool force)
{
    // Files and outputs run in parallel and must have the same length; job i belongs to files[i]
    // and outputs[i].
    std::vector<Job> jobs(files.size());
    InputFiles inputs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        Job& j = jobs[i];
        j.source = files[i];
        j.output = outputs[i];
        try {
            const InstrumentImage image = ReadInstrumentSource(files[i]);
            inputs.Add(image.Id, files[i]);
            j.instrumentFile = files[i];
            // --force skips only this check of the fields. A file that cannot be read at all is
            // still refused by the handler below.
            if (auto bad = force ? std::nullopt : FirstBadField(image.Instrument, image.Size))
                j.refused = "not a Tessaphon instrument: " + *bad + " (--force renders it anyway)";
            else
                j.instrument = image.Instrument;
        } catch (const RuntimeError& e) {
            // A file that failed to read is still one the user gave, so it is registered too and
            // no other job's output may replace it.
            if (auto id = IdentityOf(files[i]))
                inputs.Add(*id, files[i]);
            j.refused = e.what();
        }
    }
    // Each output name belongs to the first instrument that maps to it, so
    // a later one of the same name cannot silently replace its sample.
    std::map<std::string, std::size_t> claimed;
    // A second pass, because an output can be the same file as an instrument that comes later in
    // the list, and inputs is complete only after the first pass.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        Job& j = jobs[i];
        // emplace leaves an existing entry alone, so this gives the first job with that name. For
        // x/pad.tph and y/pad.tph both map to DIR/pad.wav: job 0 owns it, and job 1 sees owner 0
        // and is refused. A refused job keeps its claim.
        const std::size_t owner = claimed.emplace(j.output, i).first->second;
        if (owner != i) {
            // Replaces an earlier refusal if there was one, and drops the record so that the job
            // cannot be rendered by mistake.
            j.refused = j.output + " is already the output of " + files[owner] + "; not rendered";
            j.instrument.reset();
        } else if (const std::string* input = inputs.WrittenBy(j.output)) {
            j.refused = "the output " + j.output + " is the input file " + *input + "; not rendered";
            j.instrument.reset();
        }
    }
    return jobs;
}

std::vector<Job> RandomJobs(const Options& o, int threads)
{
    const RandomRange r = *o.random;
    const SampleContainer container = o.container.value_or(SampleContainer::Wave);
    const std::filesystem::path dir(*o.outputDir);
    std::vector<Job> jobs(r.count);
    // Sized beforehand so that each result goes to its own index k. An instrument depends on its
    // seed alone, so the number of threads does not change it.
    RunInOrder(
        threads, jobs.size(), [&](std::size_t k) { return RandomInstrument(r.seed + k); },
        [&](std::size_t k, const InstrumentState& s) {
            // The name carries the first seed and a position counted from 1: "7:3" gives
            // random-7-1, random-7-2 and random-7-3, made from seeds 7, 8 and 9.
            const std::string name = "random-" + std::to_string(r.seed) + "-" + std::to_string(k + 1);
            Job& j = jobs[k];
            j.saveAs = (dir / (name + ".tph")).string();
            j.source = j.saveAs;
            j.output = (dir / (name + ContainerExtension(container))).string();
            j.made = s;
            j.seed = r.seed + k;
            j.instrumentFile = j.saveAs;
        });
    return jobs;
}

// The instrument, read once (or the fresh program's), and its variations,
// each to its numbered file.
std::vector<Job> VariationJobs(const Options& o, int threads)
{
    // The instrument is prepared once, its variations are made together, and they then become
    // either one round-robin job or n separate ones.
    const int n = *o.variations;
    std::vector<std::string> outputs;
    for (int k = 1; k <= n; ++k)
        outputs.push_back(VariationFileName(o.files.back(), k, n));
    Job base;
    if (o.files.size() == 2) {
        base = FileJobs({o.files[0]}, {std::string()}, o.force)[0]; // each output is checked below
    } else {
        // With a single operand that operand is the output, and its name also stands for the fresh
        // instrument in messages.
        base.source = o.files[0];
        base.instrument = FreshInstrument();
    }
    InstrumentState patch;
    // Building the tables here means that a warning about a custom waveform appears once, not once
    // per variation.
    if (!base.refused) {
        patch.Instrument = *base.instrument;
        try {
            BuildTables(patch.Instrument, base.source, patch.WaveTable1, patch.WaveTable2);
        } catch (const RuntimeError& e) {
            base.refused = e.what();
        }
    }
    // A single refused job stands for the whole set, so the reason is given once instead of n
    // times.
    if (base.refused)
        return {base};
    // FileJobs kept its own list of inputs and checked no real output name, so the instrument is
    // registered again to check the outputs here.
    InputFiles inputs;
    if (o.files.size() == 2)
        if (auto id = IdentityOf(o.files[0]))
            inputs.Add(*id, o.files[0]);
    const std::vector<InstrumentState> takes = Variations(patch, o.seed.value_or(DefaultVariationSeed), n, threads);
    // A sampler's instrument holds them all, to be played in turn.
    if (FactsOf(ContainerFor(o, o.files.back())).Zones == &SfzWriter()) {
        Job j;
        j.source = base.source;
        j.output = o.files.back();
        if (const std::string* input = inputs.WrittenBy(j.output))
            j.refused = "the output " + j.output + " is the input file " + *input + "; not rendered";
        // Setting the first take as made gives InstrumentOf a record for CheckFormats, although
        // rendering uses takes.
        j.made = takes.front();
        j.takes = takes;
        // The manifest gets one line for the whole round robin, with the seed of its first take.
        j.seed = VariationSeed(o.seed.value_or(DefaultVariationSeed), 1);
        j.instrumentFile = base.instrumentFile;
        return {j};
    }
    std::vector<Job> jobs(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        Job& j = jobs[k];
        j.source = base.source;
        j.output = outputs[k];
        if (const std::string* input = inputs.WrittenBy(j.output))
            j.refused = "the output " + j.output + " is the input file " + *input + "; not rendered";
        else
            j.made = takes[k];
        // k counts from 0 and variations from 1, hence the addition; takes[k] and outputs[k] share
        // the same index.
        j.seed = VariationSeed(o.seed.value_or(DefaultVariationSeed), static_cast<int>(k) + 1);
        j.instrumentFile = base.instrumentFile;
    }
    return jobs;
}

// An option that one of the instruments cannot take is a usage error, found
// here before anything is written.
void CheckFormats(const Options& o, const std::vector<Job>& jobs)
{
    for (const Job& j : jobs) {
        // A refused job may have no record, and an instrument file as output is not rendered in a
        // sample format, so neither has anything to check.
        if (j.refused || IsInstrumentFileName(j.output))
            continue;
        // The length is replaced just as in Render, so that the count checked is the count that
        // will be rendered.
        TInstrumentRec rec = InstrumentOf(j);
        if (o.length)
            rec.SampleLength = *o.length;
        std::int64_t count = 0;
        try {
            count = RenderedValueCount(rec);
        } catch (const RuntimeError&) {
            continue; // the rendering reports it
        }
        if (std::string why = ExportFormatProblem(o.exportOptions.For(ContainerFor(o, j.output)), count); !why.empty())
            UsageError(why);
    }
}

// The folder a job of many files writes into: --output-dir, or the one the
// numbered variations go to; none for a single file.
std::optional<std::string> OutputFolder(const Options& o)
{
    if (o.outputDir)
        return o.outputDir;
    if (o.variations) {
        // "out/pad.wav" gives "out"; a bare "pad.wav" has no parent, and nothing needs to be made.
        const std::string folder = std::filesystem::path(o.files.back()).parent_path().string();
        if (!folder.empty())
            return folder;
    }
    return std::nullopt;
}

// The output folder, made with its parents when missing; why not, if not.
std::optional<std::string> MakeFolder(const std::string& dir)
{
    std::error_code ec;
    // The result is judged by whether the folder is there afterwards, so one that already existed
    // is accepted.
    std::filesystem::create_directories(dir, ec);
    if (std::filesystem::is_directory(dir))
        return std::nullopt;
    // ec can be clear although the path is no folder, and the reason then has to be supplied here.
    const std::string why = ec ? ec.message() : std::string("it is not a folder");
    return "the output folder cannot be made: " + why;
}

// The folders a stop must clean: those the outputs' data goes to first.
std::vector<std::string> TemporaryFolders(const Options& o, const std::vector<Job>& jobs)
{
    // A set, because the jobs of a batch mostly share one folder and it needs to be listed once.
    std::set<std::string> folders;
    if (o.manifest && *o.manifest != "-")
        folders.insert(TemporaryFolderFor(*o.manifest));
    for (const Job& j : jobs) {
        if (j.output != "-")
            folders.insert(TemporaryFolderFor(j.output));
        // An SFZ file's samples go into a folder of their own.
        if (j.output != "-" && ContainerFor(o, j.output) == SampleContainer::Sfz)
            folders.insert(TemporaryFolderFor(SfzSampleFolder(j.output) + "/sample"));
        // A random instrument's .tph is written besides its sample, so its folder is collected as
        // well.
        if (!j.saveAs.empty())
            folders.insert(TemporaryFolderFor(j.saveAs));
    }
    return {folders.begin(), folders.end()};
}

// The SFZ sample folders that are not there yet: the run makes them.
std::vector<std::string> FoldersToMake(const Options& o, const std::vector<Job>& jobs)
{
    // Must be worked out before rendering starts; afterwards the folders made by this run could
    // not be told from those already there.
    std::set<std::string> folders;
    for (const Job& j : jobs)
        if (j.output != "-" && ContainerFor(o, j.output) == SampleContainer::Sfz) {
            const std::string folder = SfzSampleFolder(j.output);
            // symlink_status does not follow links, so a link whose target is missing still counts
            // as present and is not listed as a folder the run makes. The error code keeps a
            // failed lookup from throwing.
            std::error_code e;
            if (!std::filesystem::exists(std::filesystem::symlink_status(folder, e)))
                folders.insert(folder);
        }
    return {folders.begin(), folders.end()};
}

// The manifest must not take the place of a sample or an instrument.
void CheckManifest(const Options& o, const std::vector<Job>& jobs)
{
    if (!o.manifest)
        return;
    const std::string& m = *o.manifest;
    for (const Job& j : jobs) {
        // Comparing the names finds a clash with files that do not exist yet. It also refuses "-"
        // for both the manifest and the sample, which would mix them on standard output.
        if (j.output == m || j.saveAs == m)
            UsageError("the manifest " + m + " would be one of the files written");
        // Compares files, not spellings, so the manifest is also recognised under another name for
        // an instrument or for an output already there.
        if (m != "-" && (SameFile(m, j.source) || (j.output != "-" && SameFile(m, j.output))))
            UsageError("the manifest " + m + " is one of the files given");
    }
    // Found now, not after every sample is written.
    const std::filesystem::path folder = std::filesystem::path(m).parent_path();
    // The output folder may still be missing at this point, because Run makes it later; a manifest
    // that goes into that same folder is therefore accepted.
    const std::optional<std::string> made = OutputFolder(o);
    if (m != "-" && !folder.empty() && !std::filesystem::is_directory(folder) &&
        !(made && std::filesystem::path(*made) == folder))
        UsageError("the manifest's folder " + folder.string() + " does not exist");
}

int Run(const Options& o)
{
    // Zero means --jobs was not given, and the processors online decide.
    const int threads = o.jobs ? o.jobs : OnlineCores();
    std::vector<Job> jobs;
    if (o.random) {
        jobs = RandomJobs(o, threads);
    } else if (o.variations) {
        jobs = VariationJobs(o, threads);
    } else if (o.outputDir) {
        // A batch has no output name whose extension could choose the format. Each output takes
        // the stem of its instrument, so a/pad.tph becomes pad with the container's extension in
        // the output folder.
        const SampleContainer container = o.container.value_or(SampleContainer::Wave);
        std::vector<std::string> outputs;
        for (const std::string& file : o.files)
            outputs.push_back(
                (std::filesystem::path(*o.outputDir) / (std::filesystem::path(file).stem().string() +
                                                        ContainerExtension(container)))
                    .string());
        jobs = FileJobs(o.files, outputs, o.force);
    } else if (o.files.size() == 2) {
        jobs = FileJobs({o.files[0]}, {o.files[1]}, o.force);
    } else {
        Job fresh;
        // There is no instrument file to name, so messages about the instrument use the output's
        // name.
        fresh.output = fresh.source = o.files[0];
        fresh.instrument = FreshInstrument();
        jobs.push_back(std::move(fresh));
    }
    // Both checks throw usage errors and so must stay ahead of MakeFolder, the first step that
    // changes the disk.
    CheckFormats(o, jobs);
    CheckManifest(o, jobs);
    if (o.shard) {
        // Chosen after the checks of the whole job, so that every part
        // refuses and reports exactly what the whole would.
        const ShardRange part = PartOf(*o.shard, jobs.size());
        // First is included and Last is not. By the rule in the help text, 10 files in 3 parts
        // give 0 to 3, 3 to 6 and 6 to 10. With more parts than files some parts are empty, and
        // the run then has no jobs.
        jobs = std::vector<Job>(jobs.begin() + static_cast<std::ptrdiff_t>(part.First),
                                jobs.begin() + static_cast<std::ptrdiff_t>(part.Last));
    }
    // Made only after the usage checks, so a refused command line leaves no empty folder behind.
    if (const std::optional<std::string> folder = OutputFolder(o))
        if (auto why = MakeFolder(*folder)) {
            std::fprintf(stderr, "%s: %s: %s\n", Program, folder->c_str(), why->c_str());
            return 1;
        }
    // Registered before the first output is begun, so that a stop at any later moment knows which
    // folders to look in.
    StopSignals::Watch(TemporaryFolders(o, jobs));
    StopSignals::WatchMade(FoldersToMake(o, jobs));

    // The files share the threads; each rendering gets its share of them.
    const int batch = static_cast<int>(std::clamp<std::size_t>(jobs.size(), 1, static_cast<std::size_t>(threads)));
    // With 8 threads, 3 files run at once with 2 threads each, 100 files run 8 at a time with 1
    // each, and a single file gets the 8. The lower bound of 1 on batch keeps an empty job list
    // from dividing by zero.
    const RenderOptions eachFile{std::max(1, threads / batch)};
    // Each rendering fills an Outcome of its own, so workers share no message text or manifest
    // entry.
    struct Outcome {
        bool written = false;
        std::string messages;
        ManifestEntry entry;
    };
    bool allWritten = true;
    std::vector<ManifestEntry> written;
    {
        // One file of many zones counts its zones instead.
        const std::size_t zones =
            jobs.size() == 1 && !o.outputDir && !o.variations
                ? HeldBy(ContainerFor(o, jobs.front().output), o.exportOptions.For(ContainerFor(o, jobs.front().output)))
                      .Zones.Notes.size()
                : 0;
        // A single file with several zones is counted by zone, since a count of files would jump
        // from nothing to done. Otherwise the unit is the file.
        Progress progress(Program, zones > 1 ? zones : jobs.size(),
                          (o.outputDir || o.variations || zones > 1) && ProgressShown(o.quiet),
                          zones > 1 ? "zones" : "files");
        // Declared after progress in the same block, so the callback that refers to progress is
        // destroyed before it.
        RenderOptions each = eachFile;
        if (zones > 1)
            each.ZoneDone = [&progress] { progress.FileDone(); };
        RunInOrder(
            batch, jobs.size(),
            [&](std::size_t i) {
                Outcome r;
                // Points Say at this job's text, and is reset before r is returned so that the
                // thread is not left with a pointer to a string that is gone.
                Messages = &r.messages;
                r.written = Render(o, jobs[i], each, o.manifest ? &r.entry : nullptr);
                Messages = nullptr;
                return r;
            },
            [&](std::size_t, const Outcome& r) {
                progress.Print(r.messages);
                // With several zones, ZoneDone has already counted them, and counting the file too
                // would go past the total.
                if (zones <= 1)
                    progress.FileDone();
                allWritten = r.written && allWritten;
                // File is empty for jobs that wrote no sample, so the manifest lists just the
                // samples that exist, including those written without some zones.
                if (o.manifest && !r.entry.File.empty())
                    written.push_back(r.entry);
            });
    }
    // Written after the rendering and even when some jobs failed, so it describes what was
    // achieved. Failing to write it makes the exit status 1 by itself.
    if (o.manifest) {
        try {
            WriteManifest(*o.manifest, written);
        } catch (const RuntimeError& e) {
            Report(OutputName(*o.manifest), e.what());
            return 1;
        }
    }
    return allWritten ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away is an error of that output, not the end.
    std::signal(SIGPIPE, SIG_IGN);
    // Started before the arguments are read; Run later tells it which folders to clean.
    StopSignals::Start(Program);
    try {
        // When the answer was a help or version text, the flush below decides the status, so
        // output that could not be written gives 1 and not 0.
        const std::optional<Options> o = ParseArguments(argc, argv);
        if (!o)
            return std::fflush(stdout) == 0 ? 0 : 1;
        // Inside the try block because Run's own checks of formats and manifest also throw
        // UsageProblem.
        return Run(*o);
    } catch (const UsageProblem& u) {
        std::fprintf(stderr, "%s: %s\n%s", Program, u.why.c_str(), UsageText);
        return 2;
    }
}
