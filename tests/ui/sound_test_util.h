// Helpers of the tests that play sound: WAVE files, scratch folders, SDL's
// disk output, and recording a private PulseAudio null sink.
#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace soundtest {

namespace fs = std::filesystem;

inline std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::vector<char>& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A PCM WAVE file with a 44-byte header around `data`.
inline std::vector<char> WaveFile(const std::vector<char>& data, int rate, int channels, int bits)
{
    std::vector<char> b;
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
    };
    const std::uint32_t frame = static_cast<std::uint32_t>(channels * bits / 8);
    tag("RIFF");
    u32(36 + static_cast<std::uint32_t>(data.size()));
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * frame);
    u16(static_cast<std::uint16_t>(frame));
    u16(static_cast<std::uint16_t>(bits));
    tag("data");
    u32(static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline std::vector<std::int16_t> Samples16(const std::vector<char>& bytes, std::size_t from = 0)
{
    std::vector<std::int16_t> s((bytes.size() - std::min(from, bytes.size())) / 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto lo = static_cast<unsigned char>(bytes[from + 2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[from + 2 * i + 1]);
        s[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return s;
}

inline std::vector<char> Bytes16(const std::vector<std::int16_t>& s)
{
    std::vector<char> b(2 * s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(s[i]);
        b[2 * i] = static_cast<char>(v & 0xFF);
        b[2 * i + 1] = static_cast<char>(v >> 8);
    }
    return b;
}

// A tone that starts and ends away from zero, so a cut at either end shows.
inline std::vector<std::int16_t> Tone(std::size_t n, double hz = 440.0, int rate = 44100)
{
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(std::lround(
            12000.0 * std::cos(2.0 * M_PI * hz * static_cast<double>(i) / rate) +
            4000.0 * std::sin(2.0 * M_PI * 3.1 * hz * static_cast<double>(i) / rate)));
    return s;
}

// Where `needle` appears in `hay` byte for byte, if it does.
inline std::optional<std::size_t> FindExact(const std::vector<char>& hay, const std::vector<char>& needle,
                                            std::size_t step = 1)
{
    if (needle.empty() || hay.size() < needle.size())
        return std::nullopt;
    for (std::size_t k = 0; k + needle.size() <= hay.size(); k += step)
        if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<std::ptrdiff_t>(k)))
            return k;
    return std::nullopt;
}

inline bool AllBytes(const std::vector<char>& b, std::size_t from, std::size_t to, char value)
{
    for (std::size_t i = from; i < to && i < b.size(); ++i)
        if (b[i] != value)
            return false;
    return true;
}

// The best normalised correlation of `ref` against `rec`, and its offset.
// Offsets are tried within `reach` of where the first loud samples of the
// two line up.
struct Match {
    double correlation = 0;
    std::size_t offset = 0;
};

inline Match BestAlignment(const std::vector<std::int16_t>& rec, const std::vector<std::int16_t>& ref,
                           std::size_t reach = 4410)
{
    Match best;
    if (rec.size() < ref.size() || ref.empty())
        return best;
    auto firstLoud = [](const std::vector<std::int16_t>& s) {
        std::size_t i = 0;
        while (i < s.size() && std::abs(int(s[i])) < 1000)
            ++i;
        return i;
    };
    const std::size_t last = rec.size() - ref.size();
    const long guess = long(firstLoud(rec)) - long(firstLoud(ref));
    const std::size_t from = std::size_t(std::clamp<long>(guess - long(reach), 0, long(last)));
    const std::size_t to = std::size_t(std::clamp<long>(guess + long(reach), 0, long(last)));
    double refEnergy = 0;
    for (auto v : ref)
        refEnergy += double(v) * v;
    for (std::size_t k = from; k <= to; ++k) {
        double dot = 0, energy = 0;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            dot += double(rec[k + i]) * ref[i];
            energy += double(rec[k + i]) * rec[k + i];
        }
        if (energy <= 0 || refEnergy <= 0)
            continue;
        const double c = dot / std::sqrt(energy * refEnergy);
        if (c > best.correlation) {
            best.correlation = c;
            best.offset = k;
        }
    }
    return best;
}

inline double PeakAbs(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to)
{
    double peak = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        peak = std::max(peak, std::fabs(double(s[i])));
    return peak;
}

// A folder of its own for each test, removed afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "tph-sound-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        if (made)
            path_ = made;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// SDL's disk output into a file of the scratch folder, about ten times faster
// than real time.
class DiskOutput {
public:
    explicit DiskOutput(const ScratchDir& dir)
        : file_(dir / "sdl-out.raw"), driver_("SDL_AUDIODRIVER", std::string("disk")),
          out_("SDL_DISKAUDIOFILE", file_), delay_("SDL_DISKAUDIODELAY", std::string("2"))
    {
    }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    ScopedEnv driver_, out_, delay_;
};

inline bool HaveSoundServer() { return std::getenv("PULSE_SERVER") != nullptr; }

inline int RunTool(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return -1;
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A null sink of this test's own on the server PULSE_SERVER names, which the
// program's output is sent to (PULSE_SINK) and whose monitor `parec` records;
// tests running side by side do not hear one another.
class NullSinkRecorder {
public:
    explicit NullSinkRecorder(const ScratchDir& dir)
        : name_("tph_test_" + std::to_string(::getpid())), file_(dir / "parec.raw"),
          sink_("PULSE_SINK", name_), driver_("SDL_AUDIODRIVER", std::string("pulseaudio"))
    {
        QString index;
        if (RunTool("pactl", {"load-module", "module-null-sink", QString::fromStdString("sink_name=" + name_),
                          "rate=44100", "channels=1", "norewinds=1"},
                &index) == 0)
            module_ = index;
    }
    ~NullSinkRecorder()
    {
        StopRecording();
        if (!module_.isEmpty())
            RunTool("pactl", {"unload-module", module_});
    }
    NullSinkRecorder(const NullSinkRecorder&) = delete;
    NullSinkRecorder& operator=(const NullSinkRecorder&) = delete;

    bool ok() const { return !module_.isEmpty(); }

    // Starts parec and waits until the monitor delivers: a sink input that
    // arrives before then may lose its start.
    bool StartRecording()
    {
        parec_.setStandardOutputFile(QString::fromStdString(file_));
        parec_.start("parec", {"--raw", QString::fromStdString("--device=" + name_ + ".monitor"),
                               "--format=s16le", "--channels=1", "--rate=44100", "--latency-msec=10"});
        if (!parec_.waitForStarted(10000))
            return false;
        return WaitForBytes(4410 * 2);
    }

    // Waits until `extra` more bytes have arrived: everything played before
    // this call is in the file then.
    bool WaitForMore(std::size_t extra) { return WaitForBytes(Size() + extra); }

    std::vector<std::int16_t> StopRecording()
    {
        if (parec_.state() != QProcess::NotRunning) {
            parec_.terminate();
            if (!parec_.waitForFinished(10000)) {
                parec_.kill();
                parec_.waitForFinished(10000);
            }
        }
        return Samples16(ReadAll(file_));
    }

private:
    std::size_t Size() const
    {
        std::error_code ec;
        const auto n = fs::file_size(file_, ec);
        return ec ? 0 : static_cast<std::size_t>(n);
    }
    bool WaitForBytes(std::size_t n)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (Size() < n) {
            if (std::chrono::steady_clock::now() > until || parec_.state() == QProcess::NotRunning)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::string name_;
    std::string file_;
    ScopedEnv sink_, driver_;
    QString module_;
    QProcess parec_;
};

} // namespace soundtest
