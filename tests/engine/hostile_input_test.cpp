// Instrument files are never validated: every value a file can hold must end
// in a defined result or in the program's own error, with the record intact
// and no partial file. Each case here is a value a damaged or malicious file
// can carry, taken from the file image through the whole road to the sample.
#include "files/custom_wave.h"
#include "core/errors.h"
#include "core/instrument.h"
#include "files/instrument_file.h"
#include "render/renderer.h"
#include "formats/sample_writers.h"
#include "test_files.h"
#include "dsp/wave_kind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

class MemorySink : public SampleSink {
public:
    std::vector<std::int16_t> values;
    void Write(const void* data, std::size_t size) override
    {
        auto p = static_cast<const std::int16_t*>(data);
        values.insert(values.end(), p, p + size / 2);
    }
};

// A table whose entry i is i, so a sample shows which entry was read.
WaveTable IndexTable()
{
    WaveTable t;
    for (int i = 0; i < WaveTableLength; ++i)
        t[i] = i;
    return t;
}

WaveTable Filled(std::int32_t v)
{
    WaveTable t;
    t.fill(v);
    return t;
}

// Oscillator 2 straight through: oscillator 1 silent, no filter, no slide,
// no synchroniser, so each sample is OverDrive x Osc2Value, clamped,
// attenuated and rounded.
TInstrumentRec PlainOsc2(long double length = 0.01L)
{
    TInstrumentRec r = FreshInstrument();
    r.SampleLength = ToReal48(length);
    r.SmoothOn = 0;
    r.SlideOn = 0;
    r.AutoSync = 0;
    return r;
}

std::vector<std::int16_t> Render(const TInstrumentRec& r, const WaveTable& t1, const WaveTable& t2)
{
    MemorySink sink;
    RenderSample(r, t1, t2, false, sink);
    return sink.values;
}

class HostileInput : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::size_t FilesInDir() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    test::TempDir dir_{"tph-hostile"};
};

// The frequency product is reduced into the table, never read outside it: a
// negative product -p reads entry (-p mod 4410) + 4410, the same entry a
// positive one a whole number of periods further on would read.
TEST_F(HostileInput, NegativeFrequencyReadsInsideTheTable)
{
    TInstrumentRec r = PlainOsc2();
    r.Osc2Freq = ToReal48(-110.0L);
    const auto v = Render(r, Filled(0), IndexTable());
    ASSERT_EQ(v.size(), 442u);
    // SyncPeriod is Round(44100 / -110) = -401, which the counter never
    // meets, so the counter runs on: sample k reads Round(-11 k) mod 4410.
    for (std::size_t k = 0; k < v.size(); ++k)
        ASSERT_EQ(v[k], static_cast<std::int16_t>((4410 - (11 * k) % 4410) % 4410)) << k;

    // Oscillator 1 reduces the same way: -1 Hz reads the entries that
    // 4409 Hz reads, since -k and 4409 k are the same modulo 4410.
    TInstrumentRec neg = PlainOsc2(), pos = PlainOsc2();
    neg.Osc1Freq = ToReal48(-1.0L);
    pos.Osc1Freq = ToReal48(4409.0L);
    const WaveTable t1 = IndexTable(), t2 = Filled(16000);
    EXPECT_EQ(Render(neg, t1, t2), Render(pos, t1, t2));
}

// Each value below comes from a file; the table says how the rendering
// ends. Every error leaves the record as it was.
struct RenderCase {
    const char* what;
    std::function<void(TInstrumentRec&)> change;
    const char* error; // nullptr: renders
};

TEST_F(HostileInput, ValuesNoControlProducesEndDefinitely)
{
    const RenderCase cases[] = {
        {"oscillator 2 at 0 Hz divides 44100 by zero", [](TInstrumentRec& r) { r.Osc2Freq = Real48{}; },
         "Floating point division by zero"},
        {"oscillator 1 at 0 Hz reads entry 0", [](TInstrumentRec& r) { r.Osc1Freq = Real48{}; }, nullptr},
        {"oscillator 2 at 1e30 Hz overflows the index",
         [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(1e30L); }, "Invalid floating point operation"},
        {"oscillator 1 at 1e30 Hz overflows the index",
         [](TInstrumentRec& r) { r.Osc1Freq = ToReal48(1e30L); }, "Invalid floating point operation"},
        {"a tiny oscillator 2 frequency overflows the period",
         [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(1e-30L); }, "Invalid floating point operation"},
        {"DivFact 0", [](TInstrumentRec& r) { r.DivFact = Real48{}; }, "Floating point division by zero"},
        {"SmoothPower 0",
         [](TInstrumentRec& r) {
             r.SmoothOn = 1;
             r.SmoothPower = Real48{};
         },
         "Floating point division by zero"},
        {"IntMul 1e38 overflows the mix", [](TInstrumentRec& r) { r.IntMul = ToReal48(1e38L); },
         "Floating point overflow"},
        {"pinch power 0 and threshold 250 are replaced in the filter",
         [](TInstrumentRec& r) {
             r.PinchOn = 1;
             r.PinchPower = Real48{};
             r.PinchThreshold = ToReal48(250.0L);
         },
         nullptr},
        {"an attack of 2^30 ms has a length that wraps to 0",
         [](TInstrumentRec& r) {
             r.Osc1EnvOn = 1;
             r.Osc1Attack = 1 << 30;
         },
         "Floating point division by zero"},
        {"an attack of 2^31 - 1 ms wraps to a negative length and renders",
         [](TInstrumentRec& r) {
             r.Osc1EnvOn = 1;
             r.Osc1Attack = INT32_MAX;  // x 44 wraps to -44
             r.Osc1Decay = INT32_MIN + 1; // x 44 wraps to 44
         },
         nullptr},
        {"negative envelope times render",
         [](TInstrumentRec& r) {
             r.Osc2EnvOn = 1;
             r.Osc2Attack = -5;
             r.Osc2Decay = -100;
         },
         nullptr},
        {"a wrapping attack is harmless while the envelope is off",
         [](TInstrumentRec& r) { r.Osc1Attack = 1 << 30; }, nullptr},
        {"a length beyond 32 bits of samples", [](TInstrumentRec& r) { r.SampleLength = ToReal48(1e30L); },
         "Invalid floating point operation"},
        {"a negative length renders nothing", [](TInstrumentRec& r) { r.SampleLength = ToReal48(-3.0L); },
         nullptr},
        {"an endless upward slide overflows the index",
         [](TInstrumentRec& r) {
             r.SlideUpDown = 1;
             r.SlideRatio = ToReal48(1e9L);
         },
         "Invalid floating point operation"},
    };
    const WaveTable square = Filled(32760);
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TInstrumentRec r = FreshInstrument();
        r.SampleLength = ToReal48(0.05L);
        c.change(r);
        const TInstrumentRec before = r;
        const std::string out = Path("case.wav");
        if (c.error) {
            try {
                WriteWaveFile(out, r, square, square);
                ADD_FAILURE() << "rendered";
            } catch (const RuntimeError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            EXPECT_EQ(FilesInDir(), 0u);
        } else {
            EXPECT_NO_THROW(WriteWaveFile(out, r, square, square));
            EXPECT_EQ(fs::file_size(out), 44u + 2u * static_cast<std::uint32_t>(RenderedSampleCount(r)));
            fs::remove(out);
        }
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    }
}

// Above 1 the attenuator lifts values past 16 bits; the low 16 bits of the
// rounded value are what is stored.
TEST_F(HostileInput, AttenuateAboveOneKeepsTheLow16Bits)
{
    TInstrumentRec r = PlainOsc2(0.0L); // one value
    r.Attenuate = ToReal48(3.0L);
    EXPECT_EQ(Render(r, Filled(0), Filled(32760)), std::vector<std::int16_t>{32744});   // 98280 - 65536
    EXPECT_EQ(Render(r, Filled(0), Filled(-32760)), std::vector<std::int16_t>{-32744}); // -98280 + 131072
    r.Attenuate = ToReal48(1e6L);                                                      // 32760e6 > 2^31
    EXPECT_THROW(Render(r, Filled(0), Filled(32760)), FloatError);
}

// Codes, modes and parameters that no control produces.
TEST_F(HostileInput, WaveformFieldsOutsideTheirRanges)
{
    TInstrumentRec r = FreshInstrument();
    const WaveTable marked = IndexTable();
    for (std::uint8_t kind : {13, 100, 254}) {
        WaveTable t = marked;
        EXPECT_EQ(BuildWaveTable(r, 1, kind, t), BuildResult::Unchanged) << int(kind);
        EXPECT_EQ(t, marked);
    }
    for (std::uint8_t mode : {4, 7, 255}) {
        r.Osc2ParabolicMode = mode;
        WaveTable t = marked;
        EXPECT_EQ(BuildWaveTable(r, 2, wkParabolicTooth, t), BuildResult::Unchanged) << int(mode);
        EXPECT_EQ(t, marked);
    }
    // A negative width acts as 0 for the two kinds whose width would
    // otherwise index before the table.
    for (std::uint8_t kind : {wkLogarithmicTooth, wkSquareDutyCycle}) {
        WaveTable zero{}, negative{};
        r.Osc1Param1 = Real48{};
        BuildWaveTable(r, 1, kind, zero);
        r.Osc1Param1 = ToReal48(-1e30L);
        BuildWaveTable(r, 1, kind, negative);
        EXPECT_EQ(negative, zero) << int(kind);
    }
    // Circular below 1 and far above 1 raise before writing anything.
    for (long double p : {0.5L, -4.0L, 1e10L}) {
        r.Osc1Param1 = ToReal48(p);
        WaveTable t = marked;
        EXPECT_THROW(BuildWaveTable(r, 1, wkCircular, t), FloatError);
        EXPECT_EQ(t, marked);
    }
}

// Length bytes above the capacity read as the capacity: the XI sample name
// takes the first 20 of the 40 characters, a custom file name its 128.
TEST_F(HostileInput, StringLengthsBeyondCapacityAreCapped)
{
    std::vector<std::uint8_t> image(InstrumentRecSize);
    TInstrumentRec fresh = FreshInstrument();
    std::memcpy(image.data(), &fresh, sizeof fresh);
    image[10] = 255; // InstrName length
    std::memset(&image[11], 'N', 40);

    // A 128-character path to a real file, stored with length byte 200.
    std::string path = Path("w");
    ASSERT_LT(path.size(), 120u);
    path += std::string(128 - path.size() - 4, 'a') + ".raw";
    ASSERT_EQ(path.size(), 128u);
    const std::int16_t samples[2] = {1234, -4321};
    test::WriteBytes(path, samples, sizeof samples);
    image[82] = wkCustom;
    image[100] = 200;
    std::memcpy(&image[101], path.data(), 128);

    const std::string file = Path("long-strings.tph");
    test::WriteBytes(file, image);
    TInstrumentRec r;
    LoadInstrument(file, r);
    EXPECT_EQ(r.InstrName.str(), std::string(40, 'N'));
    EXPECT_EQ(r.Osc1CustomFile.str(), path);

    WaveTable t1{};
    ASSERT_EQ(BuildWaveTable(r, 1, r.Osc1Kind, t1), BuildResult::Built);
    EXPECT_EQ(t1[0], 1234);
    EXPECT_EQ(t1[4409], -4321);

    XIHeader h = BuildXIHeader(r);
    const std::string name(h.begin() + 316, h.end());
    EXPECT_EQ(name, std::string(20, 'N') + std::string(2, '\0'));
}

// A custom name from a file can name anything; only a regular file is read,
// and nothing can make the load wait.
TEST_F(HostileInput, CustomNamesThatAreNoRegularFileAreRefused)
{
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_directory(Path("folder"));
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    std::vector<std::string> names = {Path("fifo"), Path("folder"), Path("dangling"), Path("missing"), ""};
    for (const char* dev : {"/dev/zero", "/dev/null", "/dev/full"})
        if (fs::exists(dev))
            names.push_back(dev);
    const WaveTable marked = IndexTable();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        WaveTable t = marked;
        EXPECT_FALSE(LoadCustomWave(t, name));
        EXPECT_EQ(t, marked);
        TInstrumentRec r = FreshInstrument();
        r.Osc2CustomFile.assign(name);
        EXPECT_EQ(BuildWaveTable(r, 2, wkCustom, t), BuildResult::CustomUnreadable);
        EXPECT_EQ(t, marked);
    }
}

// Such a name is not even opened: opening a device can act by itself, and a
// FIFO's writer would be let through. A writer blocked on the FIFO shows
// whether a reader ever opened it.
TEST_F(HostileInput, ACustomNameThatIsAFifoIsNeverOpened)
{
    const std::string fifo = Path("fifo.TWF");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY); // waits for a reader
        writerIn = true;
        if (fd >= 0)
            ::close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fs::create_symlink(fifo, Path("fifo.raw"));
    TInstrumentRec r = FreshInstrument();
    r.Osc1CustomFile.assign(fifo);             // read as a waveform file
    r.Osc2CustomFile.assign(Path("fifo.raw")); // read as 16-bit data
    WaveTable t{};
    EXPECT_EQ(BuildWaveTable(r, 1, wkCustom, t), BuildResult::CustomUnreadable);
    EXPECT_EQ(BuildWaveTable(r, 2, wkCustom, t), BuildResult::CustomUnreadable);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(writerIn);
    int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // let the writer go
    writer.join();
    ::close(fd);
}

// Writing to standard output when it is a full device.
TEST_F(HostileInput, StandardOutputOnAFullDevice)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const TInstrumentRec r = FreshInstrument();
    const WaveTable sine = [] {
        WaveTable t{};
        BuildWaveTable(FreshInstrument(), 1, wkSine, t);
        return t;
    }();
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ::dup2(full, STDOUT_FILENO);
    ::close(full);
    std::string error;
    try {
        WriteWaveFile("-", r, sine, sine);
    } catch (const InOutError& e) {
        error = e.what();
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(error, "Disk full");
}

// A small file system of its own, filled up, so that the data and not the
// header is what no longer fits.
class FullDisk : public HostileInput {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        const std::string dir = Path("mnt");
        fs::create_directory(dir);
        if (::mount("tph-full-disk", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mount_ = dir;
    }
    void TearDown() override
    {
        if (!mount_.empty())
            ::umount2(mount_.c_str(), MNT_DETACH);
    }
    std::string mount_;
};

TEST_F(FullDisk, ReportsDiskFullAndKeepsTheOldFile)
{
    // 32 KiB of an old sample, then 0.5 s (44146 bytes) that cannot fit beside it.
    const std::string old = mount_ + "/old.wav";
    const std::string keep(32768, 'k');
    test::WriteText(old, keep);
    TInstrumentRec r = FreshInstrument();
    WaveTable sine{};
    BuildWaveTable(r, 1, wkSine, sine);
    using Writer = void (*)(const std::string&, const TInstrumentRec&, const WaveTable&, const WaveTable&);
    for (Writer w : {Writer(WriteWaveFile), Writer(WriteRawFile), Writer(WriteXIFile)}) {
        for (const std::string& target : {old, mount_ + "/new.wav"}) {
            SCOPED_TRACE(target);
            try {
                w(target, r, sine, sine);
                ADD_FAILURE() << "written";
            } catch (const InOutError& e) {
                EXPECT_STREQ(e.what(), "Disk full");
            }
            EXPECT_EQ(test::ReadText(old), keep);
            EXPECT_FALSE(fs::exists(mount_ + "/new.wav"));
            EXPECT_EQ(std::distance(fs::directory_iterator(mount_), fs::directory_iterator()), 1);
        }
    }
    // With room again the same file is written whole.
    fs::remove(old);
    WriteWaveFile(old, r, sine, sine);
    EXPECT_EQ(fs::file_size(old), 44146u);
}

} // namespace
