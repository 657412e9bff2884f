/*
 * Turns the words of the command line into fields of ExportOptions::format and words the usage
 * errors. A caller classifies a word with IsExportOption or IsExportFlag, hands it to
 * TakeExportOption or TakeExportFlag, and calls ExportOptionsProblem after the last one. Errors
 * travel as returned text, where an empty string means the word was accepted. Both Take functions
 * end in a branch that does not compare the name, so they rely on the caller having asked the
 * matching predicate first.
 */
#include "export_arguments.h"

#include "formats/containers/sfz.h"

using namespace tph;

// One literal joined from adjacent pieces, each carrying its own line break, so it can be printed
// as it stands. The rate limits are typed out here, while the --rate error builds them from
// MinExportRate and MaxExportRate; changing those constants leaves this text as it was.
const char* const ExportHelpText =
    "  --rate HZ            sample rate of the file, 8000 to 96000 (default 44100);\n"
    "                       the 44100 Hz rendering is resampled (libsoxr, very high\n"
    "                       quality)\n"
    "  --bits 8|16          8-bit WAVE is unsigned, 8-bit XI delta-coded bytes,\n"
    "                       8-bit RAW signed (default 16)\n"
    "  --dither             TPDF dither when going to 8 bits (only with --bits 8);\n"
    "                       the noise is the same on every run, so the file is\n"
    "                       reproducible\n"
    "  --loop off|auto|START:END\n"
    "                       a forward loop (WAVE smpl chunk, XI loop, FLAC and Ogg\n"
    "                       LOOPSTART and LOOPLENGTH comments; RAW files have\n"
    "                       none, so --loop with raw is an error). auto: whole\n"
    "                       periods from where the rendering first repeats for good,\n"
    "                       at least 1024 values at 44100 Hz; the sample ends at the\n"
    "                       loop's end and, looped, plays the rendering continued\n"
    "                       exactly. It fails for a sound that never settles; a\n"
    "                       sound that dies away into silence (for its last 50 ms,\n"
    "                       or settling there) is written whole, as a one-shot\n"
    "                       without a loop, and a note says so.\n"
    "                       START:END (END exclusive) count values of the 44100 Hz\n"
    "                       rendering. With --rate the points are scaled; an auto\n"
    "                       loop spans as many periods as make a whole number of\n"
    "                       values at that rate, and where that would take more than\n"
    "                       2 seconds its length is rounded to whole values, so the\n"
    "                       loop's seam is off by a fraction of a value.\n"
    "  --trim               cut the silent end: the sample ends with its last value\n"
    "                       beyond +-32 (-60 dBFS; at 8 bits beyond +-127, which\n"
    "                       rounds to 0), never inside a --loop START:END\n"
    "  --normalise DBFS     scale the rendering, before everything else, so that\n"
    "                       its peak is DBFS (-60 to 0; 0 dBFS is 32767), e.g. -1\n"
    "  --tune fixed|auto|NOTE\n"
    "                       fixed: the XI tuning as always (relative note 17,\n"
    "                       finetune -28). auto: the pitch where the sound is\n"
    "                       loudest (oscillator 2's period, or the part of it that\n"
    "                       repeats), so that C-4 plays at 261.63 Hz; a sound with\n"
    "                       no clear pitch there is an error. NOTE (A-4, C#3, Db5):\n"
    "                       the pitch the sample sounds at. XI gets the relative\n"
    "                       note and finetune (on the 1/16 semitone nearest the\n"
    "                       pitch, so players that round the finetune so are within\n"
    "                       3.1 cents too), WAVE a smpl chunk with the MIDI unity\n"
    "                       note and pitch fraction (60 and 0 with fixed), ITI the\n"
    "                       C5Speed that plays the pitch at C-5, middle C (with\n"
    "                       fixed, the speed of the XI's C-4), FLAC the smpl chunk\n"
    "                       and, as Ogg, UNITYNOTE and PITCHFRACTION comments.\n"
    "  --patch              carry the patch in a WAVE file too: a chunk of its own\n"
    "                       (\"tPhX\", after the data) with the instrument and these\n"
    "                       options, from which Tessaphon and tessaphon-render open\n"
    "                       the sample as its instrument again; other programs skip\n"
    "                       it. FLAC (an APPLICATION block \"TPhX\") and Ogg (the\n"
    "                       comment TESSAPHON_PATCH) carry it unless --no-patch, and\n"
    "                       so do an SFZ's sample files; raw, xi, iti and sf2 files\n"
    "                       have no place for it\n"
    "  --no-patch           leave the patch out of every file\n"
    "  --zones LOW:HIGH[/STEP] | NOTE,NOTE,...\n"
    "                       a multi-sample instrument: the patch rendered at each\n"
    "                       note from LOW every STEP semitones (1 to 24, default 6)\n"
    "                       up to HIGH, or at each note of the list (notes as\n"
    "                       --tune takes them), both oscillators transposed from\n"
    "                       the instrument's own pitch (as --tune auto hears it;\n"
    "                       silence or a sound without a clear pitch is an error);\n"
    "                       everything timed stays. Each zone gets the options\n"
    "                       above as a single sample does (--loop auto finds each\n"
    "                       zone's own loop) and is tuned to the pitch it really\n"
    "                       sounds at, 44100 Hz over its whole-value period; each\n"
    "                       key plays the zone nearest it (a key halfway between\n"
    "                       two, the lower). In xi each zone sounds on a 1/16\n"
    "                       semitone, as trackers read the finetune (another whole\n"
    "                       period, or a rate within 0.18 %). For xi (at most 16\n"
    "                       zones), iti (99), sfz (OUTPUT.sfz and a folder OUTPUT\n"
    "                       of its samples) and sf2; raw and wav files hold one\n"
    "                       sample, so --zones with them is an error. A zone whose\n"
    "                       oscillator would go beyond 32000 Hz is refused, naming\n"
    "                       its note, and the others are written; the exit status\n"
    "                       is then 1. sfz and sf2 without --zones: one zone, the\n"
    "                       instrument at its own pitch (or the --tune NOTE given)\n"
    "  --sfz-samples wav|flac|ogg\n"
    "                       the files an SFZ instrument's samples go into, beside\n"
    "                       its text (default wav)\n";

// The match is exact, so "--loop=auto" in one word is not recognised; name and value have to come
// apart. A name added here needs its own branch in TakeExportOption, or its value is parsed as a
// bit depth.
bool IsExportOption(std::string_view name)
{
    return name == "--loop" || name == "--tune" || name == "--rate" || name == "--bits" || name == "--normalise" ||
           name == "--zones" || name == "--sfz-samples";
}

// A flag added here needs handling in TakeExportFlag too, which sets Dither for a name it does not
// test for.
bool IsExportFlag(std::string_view name)
{
    return name == "--dither" || name == "--trim" || name == "--patch" || name == "--no-patch";
}

// Giving --trim or --dither twice is harmless, as each just sets its field to true. The patch pair
// is the one case that can fail, because both flags write the same field.
std::string TakeExportFlag(ExportOptions& options, std::string_view name)
{
    // Patch has three states so that "not mentioned" stays distinct from both answers: Default is
    // what lets the test below tell a first flag from a second.
    if (name == "--patch" || name == "--no-patch") {
        const PatchMode mode = name == "--patch" ? PatchMode::On : PatchMode::Off;
        // Repeating the same flag passes: after --patch the mode is On, and a second --patch asks
        // for On again. With --patch --no-patch the mode is On while Off is asked for, so the text
        // is returned before the assignment and the first choice stays.
        if (options.format.Patch != PatchMode::Default && options.format.Patch != mode)
            return "--patch and --no-patch contradict each other; give one of them";
        options.format.Patch = mode;
    } else {
        (name == "--trim" ? options.format.Trim : options.format.Dither) = true;
    }
    return {};
}

// This cannot be tested while the flags are being taken: in "--dither --bits 8" the depth is not
// yet 8 when --dither is met, and a valid command would be refused.
std::string ExportOptionsProblem(const ExportOptions& options)
{
    // Dither acts only on the way to 8 bits; asked for alone it would be a
    // silent no-op.
    if (options.format.Dither && options.format.Bits != 8)
        return "--dither needs --bits 8";
    return {};
}

// Each branch parses into a temporary result and stores it only on success, so a bad value leaves
// the earlier setting untouched. An option given twice takes its last value: "--bits 8 --bits 16"
// ends at 16.
std::string TakeExportOption(ExportOptions& options, std::string_view name, std::string_view value)
{
    // A reference, so that the assignments below reach the caller's options; a copy would drop
    // them on return.
    ExportFormat& f = options.format;
    // Built by appending because a std::string_view does not join a std::string with +. The text
    // owns its characters, so the message stays valid after the argument is gone, and an empty
    // value still shows, as ''.
    std::string quoted(1, '\'');
    quoted.append(value).push_back('\'');
    if (name == "--loop") {
        if (auto loop = ParseLoop(value)) {
            f.Loop = *loop;
            return {};
        }
        // Reached when ParseLoop gives no result. Whether the points lie inside the rendering
        // cannot be told here, since no sample is at hand.
        return "bad --loop value " + quoted + ": expected off, auto or START:END with START below END";
    }
    if (name == "--tune") {
        if (auto tune = ParseTune(value)) {
            f.Tune = *tune;
            return {};
        }
        return "bad --tune value " + quoted + ": expected fixed, auto or a note such as A-4 or C#3";
    }
    if (name == "--rate") {
        if (auto rate = ParseRate(value)) {
            f.Rate = *rate;
            return {};
        }
        // The limits in the message come from the constants, so it follows them when they change.
        return "bad --rate value " + quoted + ": expected a whole number of Hz from " + std::to_string(MinExportRate) +
               " to " + std::to_string(MaxExportRate);
    }
    if (name == "--zones") {
        if (auto plan = ParseZonePlan(value)) {
            f.Zones = *plan;
            return {};
        }
        // The reasons a plan can be refused share one message, because ParseZonePlan reports
        // failure without saying which rule was broken.
        return "bad --zones value " + quoted +
               ": expected LOW:HIGH or LOW:HIGH/STEP (STEP 1 to 24), LOW not above HIGH, or a list of notes such as "
               "C-2,C-3,G-3";
    }
    if (name == "--normalise") {
        if (auto db = ParseNormalise(value)) {
            f.Normalise = *db;
            return {};
        }
        return "bad --normalise value " + quoted + ": expected a peak in dBFS from -60 to 0, such as -1";
    }
    // The accepted names come from SfzSampleContainers rather than from literals, so a container
    // added to that list is accepted and named in the error without a change here.
    if (name == "--sfz-samples") {
        // Collected during the search and used only if it finds nothing; on a match the function
        // returns with the list half built.
        std::string names;
        for (const SampleContainer c : SfzSampleContainers) {
            // Comparing with the list's own members keeps out a container that ContainerNamed
            // knows but SfzSampleContainers lacks.
            if (ContainerNamed(value) == c) {
                f.SfzSamples = c;
                return {};
            }
            // The separator goes before each name: none before the first, " or " before the last,
            // a comma otherwise. Three containers named a, b and c give "a, b or c". The
            // first-name test comes first, so a list of one has no stray " or ".
            names += std::string(names.empty() ? "" : c == std::end(SfzSampleContainers)[-1] ? " or " : ", ") +
                     ContainerName(c);
        }
        return "bad --sfz-samples value " + quoted + ": expected " + names;
    }
    // The remaining option, --bits, is reached by elimination and its name is not compared. A new
    // option's branch must therefore stand above this line.
    if (auto bits = ParseBits(value)) {
        f.Bits = *bits;
        return {};
    }
    return "bad --bits value " + quoted + ": expected 8 or 16";
}
