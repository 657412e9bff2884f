// The other end of bench/midi_latency.sh: a JACK MIDI keyboard connected to
// the program's own port, and a recorder on a PulseAudio sink's monitor. It
// times each note from the moment it is sent to the moment the recorder is
// handed the first non-zero value, and then does the same for a click that a
// plain PulseAudio client with the program's buffer (256 frames) plays into
// the sink: what the sound server and the capture alone cost.
//
//   midi_latency_probe SINK [NOTES]
#include <RtMidi.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
constexpr std::size_t kReadFrames = 32;     // the recorder's fragment: 0.7 ms
constexpr std::size_t kPlayFrames = 256;    // as the program's output while notes play
constexpr std::size_t kClickFrames = 64;
constexpr int kNote = 60;

std::int64_t Ns(Clock::time_point t) { return t.time_since_epoch().count(); }

pa_simple* Connect(pa_stream_direction_t dir, const std::string& device, const pa_buffer_attr& attr)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "tph-latency", dir, device.c_str(), "latency", &spec, nullptr, &attr, &error);
    if (!s)
        throw std::runtime_error("PulseAudio " + device + ": " + pa_strerror(error));
    return s;
}

// Reads the monitor without a pause and remembers when a non-zero value
// first came after it was armed, and when the last one came at all.
struct Recorder {
    explicit Recorder(const std::string& monitor)
    {
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(kReadFrames * 2);
        pa = Connect(PA_STREAM_RECORD, monitor, attr);
        thread = std::thread([this] { Run(); });
    }
    ~Recorder()
    {
        quit = true;
        thread.join();
        pa_simple_free(pa);
    }

    void Run()
    {
        std::int16_t buf[kReadFrames];
        int error = 0;
        while (!quit) {
            if (pa_simple_read(pa, buf, sizeof buf, &error) < 0) {
                std::fprintf(stderr, "recording: %s\n", pa_strerror(error));
                failed = true;
                return;
            }
            const Clock::time_point now = Clock::now();
            if (std::any_of(std::begin(buf), std::end(buf), [](std::int16_t v) { return v != 0; })) {
                lastSound = Ns(now);
                if (armed.exchange(false))
                    heard = Ns(now);
            }
        }
    }

    // Waits until nothing has been heard for `quiet`; false if it never is.
    bool WaitForSilence(std::chrono::milliseconds quiet)
    {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until && !failed) {
            if (Ns(Clock::now()) - lastSound.load() > std::chrono::nanoseconds(quiet).count())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    void Arm()
    {
        heard = 0;
        armed = true;
    }

    // When the first sound after Arm was handed over; 0 if not within `wait`.
    std::int64_t Heard(std::chrono::milliseconds wait)
    {
        const Clock::time_point until = Clock::now() + wait;
        while (heard == 0 && Clock::now() < until && !failed)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        armed = false;
        return heard;
    }

    double LatencyMs()
    {
        int error = 0;
        const pa_usec_t us = pa_simple_get_latency(pa, &error);
        return us == static_cast<pa_usec_t>(-1) ? -1 : static_cast<double>(us) / 1000;
    }

    pa_simple* pa;
    std::thread thread;
    std::atomic<bool> quit{false}, failed{false}, armed{false};
    std::atomic<std::int64_t> heard{0}, lastSound{0};
};

// A plain client that plays silence into the sink, and a click when asked.
struct Clicker {
    explicit Clicker(const std::string& sink)
    {
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(kPlayFrames * 2);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        pa = Connect(PA_STREAM_PLAYBACK, sink, attr);
        thread = std::thread([this] { Run(); });
    }
    ~Clicker()
    {
        quit = true;
        thread.join();
        pa_simple_free(pa);
    }

    void Run()
    {
        std::vector<std::int16_t> silence(kClickFrames, 0), click(kClickFrames, 8000);
        int error = 0;
        while (!quit) {
            const bool now = wanted.exchange(false);
            if (pa_simple_write(pa, (now ? click : silence).data(), kClickFrames * 2, &error) < 0) {
                std::fprintf(stderr, "playing: %s\n", pa_strerror(error));
                return;
            }
        }
    }

    pa_simple* pa;
    std::thread thread;
    std::atomic<bool> quit{false}, wanted{false};
};

struct Figures {
    std::vector<double> ms;
    int missed = 0;

    void Print(const char* what) const
    {
        if (ms.empty()) {
            std::printf("%s: nothing heard (%d missed)\n", what, missed);
            return;
        }
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        const double median = s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
        std::printf("%s: %zu notes, median %.2f ms, best %.2f ms, worst %.2f ms, missed %d\n", what, s.size(), median,
                    s.front(), s.back(), missed);
    }
};

// Times `count` sounds that `start` begins and `stop` ends, each after a
// silence and a random wait, so that they fall anywhere in a buffer's cycle.
template <class Start, class Stop>
Figures Time(Recorder& rec, int count, Start start, Stop stop)
{
    Figures f;
    std::mt19937 random(23);
    std::uniform_int_distribution<int> jitter(0, 20000);
    for (int i = 0; i < count; ++i) {
        if (!rec.WaitForSilence(std::chrono::milliseconds(150)))
            throw std::runtime_error("the sink never falls silent");
        std::this_thread::sleep_for(std::chrono::microseconds(jitter(random)));
        rec.Arm();
        const std::int64_t sent = Ns(Clock::now());
        start();
        const std::int64_t heard = rec.Heard(std::chrono::milliseconds(1000));
        if (heard == 0)
            ++f.missed;
        else
            f.ms.push_back(static_cast<double>(heard - sent) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        stop();
    }
    return f;
}

int Run(const std::string& sink, int count)
{
    RtMidiOut keys(RtMidi::UNIX_JACK, "tph-latency");
    int port = -1;
    for (unsigned i = 0; i < keys.getPortCount(); ++i)
        if (keys.getPortName(i).find("Tessaphon:") == 0)
            port = static_cast<int>(i);
    if (port < 0)
        throw std::runtime_error("no JACK port of Tessaphon's to connect to");
    keys.openPort(static_cast<unsigned>(port), "keys");
    auto send = [&](std::vector<unsigned char> m) { keys.sendMessage(&m); };

    Recorder rec(sink + ".monitor");
    // The first notes wake the program's input and render the sample.
    bool ready = false;
    for (int i = 0; i < 60 && !ready; ++i) {
        rec.Arm();
        send({0x90, kNote, 127});
        ready = rec.Heard(std::chrono::milliseconds(500)) != 0;
        send({0x80, kNote, 0});
    }
    if (!ready)
        throw std::runtime_error("the program never played a note");

    const Figures notes = Time(
        rec, count, [&] { send({0x90, kNote, 127}); }, [&] { send({0x80, kNote, 0}); });
    const double captureMs = rec.LatencyMs();
    Figures clicks;
    {
        Clicker clicker(sink);
        clicks = Time(
            rec, count, [&] { clicker.wanted = true; }, [] {});
    }
    notes.Print("MIDI note-on to the monitor");
    clicks.Print("a 256-frame PulseAudio client's click to the monitor");
    std::printf("the recorder's own latency, as the server reports it: %.2f ms\n", captureMs);
    return notes.ms.empty() || rec.failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SINK [NOTES]\n", argv[0]);
        return 2;
    }
    try {
        return Run(argv[1], argc > 2 ? std::max(1, std::atoi(argv[2])) : 50);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "midi_latency_probe: %s\n", e.what());
        return 1;
    }
}
