// A MIDI keyboard played into the program over a private JACK server on the
// dummy driver: the submenu, the ports, reconnection, and what is heard.
#include "window_fixture.h"

#include "audio/audition.h"
#include "dsp/real48.h"
#include "dsp/wave_kind.h"
#include "menus/view_menu.h"
#include "midi/midi_input.h"
#include "midi/midi_keyboard.h"
#include "midi/midi_menu.h"
#include "preview/midi_message.h"
#include "sound_test_util.h"
#include "view/sample_canvas.h"
#include "view/live_render.h"
#include "windows/sample_view.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QSettings>

#include <RtMidi.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace tph;
using namespace tph::test;
using namespace soundtest;

namespace {

constexpr char kSender[] = "tph-test-keys";
const QString kSenderPort = QStringLiteral("tph-test-keys:keys (JACK)");

// A keyboard of the test's own: a JACK client with one MIDI output port.
struct Keys {
    RtMidiOut out{RtMidi::UNIX_JACK, kSender};
    Keys() { out.openVirtualPort("keys"); }
    void Send(std::vector<unsigned char> message) { out.sendMessage(&message); }
};

class MidiTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        if (RunTool("sh", {"-c", "command -v jackd"}) != 0)
            GTEST_SKIP() << "jackd is not installed (Debian: jackd2; scripts/test installs it)";
        QString name;
        ASSERT_EQ(Server("start", &name), 0);
        serverStarted = true;
        server = std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", name.toStdString());
        // Settings of this test's own, before the submenu reads them.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        StartMainWindow();
        prog.WorkDir = Path("") + "/";
        // A pure, long tone (both oscillators the same sine): the pitch and
        // the level are easy to read.
        Guarded([this] { form->ChooseWave(1, wkSine); });
        Guarded([this] { form->ChooseWave(2, wkSine); });
        WithRecord(prog, [](TInstrumentRec& r) {
            r.SampleLength = ToReal48(10.0L);
            r.Osc2Freq = r.Osc1Freq;
            // Not clipped: a clean sine.
            r.Osc1Ampl = ToReal48(ToExtended(r.Osc1Ampl) / 4);
            r.Osc2Ampl = ToReal48(ToExtended(r.Osc2Ampl) / 4);
        });
        keyboard = form->findChild<MidiKeyboard*>();
        ASSERT_NE(keyboard, nullptr);
        menu = form->findChild<QMenu*>("MidiInput1");
        ASSERT_NE(menu, nullptr);
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        if (serverStarted)
            Server("stop");
    }

    // Starts or stops the test's JACK server; started again, it has the same name.
    int Server(const char* command, QString* name = nullptr)
    {
        return RunTool(TPH_SOURCE_DIR "/scripts/jack-test-server",
                       {command, QString::fromStdString(jackDir.path())}, name);
    }

    // The index of the program's own JACK port among those `keys` sees, as
    // a patchbay sees it, once it is there within `ms`; -1 if not.
    static int OwnPort(Keys& keys, int ms = 0)
    {
        int own = -1;
        auto listed = [&] {
            for (unsigned i = 0; i < keys.out.getPortCount(); ++i)
                if (keys.out.getPortName(i) == "Tessaphon:MIDI In")
                    own = static_cast<int>(i);
            return own >= 0;
        };
        if (!listed())
            (void)QTest::qWaitFor(listed, ms);
        return own;
    }

    // The submenu's texts, as it shows them when opened.
    QStringList Items()
    {
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    }

    QAction* Item(const QString& text)
    {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // Chooses the test keyboard and waits until its notes can be played.
    void Connect()
    {
        QAction* item = Item(kSenderPort);
        ASSERT_NE(item, nullptr) << Items().join(", ").toStdString();
        item->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard->Input().Connected(); }, 5000));
        SampleView* v = form->findChild<ViewMenu*>()->View();
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return v->Canvas()->Sample() && !v->Renderer().Busy(); }, 10000));
        view = v;
    }

    std::vector<int> Sounding() const { return view->Player().SoundingNotes(); }

    bool WaitForNotes(const std::vector<int>& notes, int ms = 3000)
    {
        return QTest::qWaitFor([&] { return Sounding() == notes; }, ms);
    }

    ScratchDir jackDir;
    bool serverStarted = false;
    std::unique_ptr<ScopedEnv> server;
    ScopedEnv noStart{"JACK_NO_START_SERVER", std::string("1")};
    QTemporaryDir settingsDir;
    MidiKeyboard* keyboard = nullptr;
    QMenu* menu = nullptr;
    SampleView* view = nullptr;
};

// The pitch of a periodic stretch: the lag of the best autocorrelation
// (50 to 1000 Hz), then that of a whole number of periods near 2000 values,
// placed between values by a parabola through its neighbours.
double Pitch(const std::vector<std::int16_t>& v, std::size_t from, std::size_t to)
{
    auto corr = [&](std::size_t lag) {
        double sum = 0, ea = 0, eb = 0;
        for (std::size_t i = from; i + lag < to; ++i) {
            sum += double(v[i]) * v[i + lag];
            ea += double(v[i]) * v[i];
            eb += double(v[i + lag]) * v[i + lag];
        }
        return sum / std::sqrt(ea * eb + 1);
    };
    std::size_t best = 44;
    double bestValue = -2;
    for (std::size_t lag = 44; lag <= 882; ++lag)
        if (const double c = corr(lag); c > bestValue + 1e-9) {
            best = lag;
            bestValue = c;
        }
    // The first lag that comes close to the best: the period, not a multiple.
    for (std::size_t lag = 44; lag < best; ++lag)
        if (corr(lag) > bestValue - 0.01 && corr(lag) >= corr(lag - 1) && corr(lag) >= corr(lag + 1)) {
            best = lag;
            break;
        }
    // Many periods on, where an error of the parabola counts for little.
    const std::size_t periods = std::max<std::size_t>(1, 2000 / best);
    std::size_t far = best * periods;
    for (std::size_t lag = far - periods; lag <= far + periods; ++lag)
        if (corr(lag) > corr(far))
            far = lag;
    const double a = corr(far - 1), b = corr(far), c = corr(far + 1);
    const double shift = (a - c) / (2 * (a - 2 * b + c));
    return 44100.0 * double(periods) / (double(far) + shift);
}

// The stretches of sound, split by at least `gap` quiet values.
std::vector<std::pair<std::size_t, std::size_t>> Sounds(const std::vector<std::int16_t>& v, std::size_t gap = 4410)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t quiet = gap;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (std::abs(int(v[i])) > 100) {
            if (quiet >= gap)
                out.push_back({i, i});
            out.back().second = i;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

} // namespace

TEST_F(MidiTest, ThePortsAreListedChosenRememberedAndFoundAgainWhenReplugged)
{
    ScratchDir scratch;
    DiskOutput out(scratch); // an output that always takes the sound, however busy the machine
    EXPECT_TRUE(keyboard->Input().Available());
    EXPECT_FALSE(Items().contains(kSenderPort));
    EXPECT_EQ(Items().front(), "&None");
    auto keys = std::make_unique<Keys>();
    Connect();
    EXPECT_EQ(QSettings().value("MidiInput/port").toString(), kSenderPort);
    EXPECT_TRUE(Item(kSenderPort)->isChecked());

    keys->Send({0x90, 60, 100});
    keys->Send({0x92, 64, 100}); // any channel
    EXPECT_TRUE(WaitForNotes({60, 64}));
    keys->Send({0x80, 60, 0});
    keys->Send({0x92, 64, 0});
    EXPECT_TRUE(WaitForNotes({}));

    // Unplugged, then back: connected again, no restart.
    keys.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !keyboard->Input().Connected(); }, 5000));
    EXPECT_TRUE(Items().contains(kSenderPort + " (not connected)"));
    keys = std::make_unique<Keys>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard->Input().Connected(); }, 5000));
    keys->Send({0x90, 67, 100});
    EXPECT_TRUE(WaitForNotes({67}));

    // All notes off releases, all sound off ends at once, the panic item too.
    keys->Send({0xB0, 123, 0});
    EXPECT_TRUE(WaitForNotes({}));
    keys->Send({0x90, 62, 100});
    EXPECT_TRUE(WaitForNotes({62}));
    keys->Send({0xB0, 120, 0});
    EXPECT_TRUE(WaitForNotes({}));
    keys->Send({0x90, 62, 100});
    EXPECT_TRUE(WaitForNotes({62}));
    Item("&Stop All Notes")->trigger();
    EXPECT_TRUE(WaitForNotes({}));

    // One channel only, when chosen, and remembered.
    QMenu* channels = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "&Channel")
            channels = a->menu();
    ASSERT_NE(channels, nullptr);
    QAction* first = nullptr;
    for (QAction* a : channels->actions())
        if (a->text() == "Channel 1")
            first = a;
    ASSERT_NE(first, nullptr);
    first->trigger();
    EXPECT_EQ(QSettings().value("MidiInput/channel").toInt(), 0);
    keys->Send({0x91, 65, 100});
    keys->Send({0x90, 66, 100});
    EXPECT_TRUE(WaitForNotes({66}));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The JACK server stopped and started again, with a port chosen and with
// none: the program's client and port come back by themselves, and so does
// the connection to the chosen keyboard once it is there again.
TEST_F(MidiTest, AJackServerRestartedIsFoundAgain)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "a port chosen" : "no port chosen");
        // The test's only JACK client: every client of this process must be
        // gone before the server goes, as a keyboard of another program is.
        auto keys = std::make_unique<Keys>();
        if (chosen) {
            Connect();
        } else {
            Item("&None")->trigger();
            ASSERT_GE(OwnPort(*keys), 0);
        }
        keys.reset();
        ASSERT_EQ(Server("stop"), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !keyboard->Input().Connected(); }, 5000));
        QTest::qWait(1500); // the input looks for the server meanwhile, and finds none
        ASSERT_EQ(Server("start"), 0);
        keys = std::make_unique<Keys>();
        const int own = OwnPort(*keys, 10000);
        ASSERT_GE(own, 0);
        if (chosen) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard->Input().Connected(); }, 10000));
            EXPECT_TRUE(Item(kSenderPort)->isChecked());
            keys->Send({0x90, 64, 100});
        } else {
            // Connected to the program's port, as a patchbay does.
            keys->out.openPort(static_cast<unsigned>(own), "keys");
            // The connection is made in a later cycle of the server's.
            for (int i = 0; i < 50 && !WaitForNotes({64}, 200); ++i)
                keys->Send({0x90, 64, 100});
        }
        EXPECT_TRUE(WaitForNotes({64}));
        Item("&Stop All Notes")->trigger();
        EXPECT_TRUE(WaitForNotes({}));
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// With no port chosen, a keyboard connected to the program's own port from
// outside (as a patchbay does) plays: its first message wakes the input.
TEST_F(MidiTest, TheProgramsOwnPortPlays)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    RtMidiOut patched(RtMidi::UNIX_JACK, kSender);
    int own = -1;
    for (unsigned i = 0; i < patched.getPortCount(); ++i)
        if (patched.getPortName(i) == "Tessaphon:MIDI In")
            own = static_cast<int>(i);
    ASSERT_GE(own, 0) << "no JACK port Tessaphon:MIDI In";
    patched.openPort(static_cast<unsigned>(own), "keys");
    std::vector<unsigned char> on{0x90, 62, 100};
    auto sounds = [&] {
        SampleView* v = form->findChild<ViewMenu*>()->View();
        return v && v->Player().SoundingNotes() == std::vector<int>{62};
    };
    bool played = false;
    for (int i = 0; i < 50 && !played; ++i) {
        patched.sendMessage(&on);
        played = QTest::qWaitFor(sounds, 200);
    }
    EXPECT_TRUE(played);
    EXPECT_TRUE(keyboard->Input().Chosen().isEmpty());
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The notes come in on RtMidi's thread: they sound whichever window has the
// keyboard and while the windows' thread is busy, as it is while a file is
// written or the instrument rendered again.
TEST_F(MidiTest, NotesSoundWhateverTheWindowsDoAndTheViewShowsThem)
{
    ScratchDir scratch;
    DiskOutput out(scratch);
    Keys keys;
    Connect();
    form->show();
    ASSERT_TRUE(ActivateAndWait(form.get(), 20));
    keys.Send({0x90, 60, 100});
    EXPECT_TRUE(WaitForNotes({60}));
    auto* label = view->findChild<QLabel*>("NotesLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == "Notes: C-4"; }, 2000)) << label->text().toStdString();

    // A change starts a rendering; the windows' thread then takes no events.
    Guarded([this] { form->ChooseWave(1, wkSquare); });
    ASSERT_TRUE(view->Renderer().Busy());
    auto busyUntil = [&](const std::vector<int>& notes) {
        QElapsedTimer clock;
        clock.start();
        while (Sounding() != notes && clock.elapsed() < 3000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Sounding() == notes;
    };
    keys.Send({0x90, 64, 100});
    EXPECT_TRUE(busyUntil({60, 64}));
    keys.Send({0x80, 60, 0});
    EXPECT_TRUE(busyUntil({64}));
    keys.Send({0xB0, 64, 127});
    keys.Send({0x90, 64, 0}); // velocity 0: released, and held by the pedal
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Sounding(), std::vector<int>{64});

    // Escape ends every note at once, the pedal's too, in the main window
    // (whichever control has the keyboard) as in the view.
    auto escapeEndsAll = [&](QWidget* window, unsigned char note) {
        keys.Send({0xB0, 64, 127});
        keys.Send({0x90, note, 100});
        keys.Send({0x80, note, 0});
        if (!QTest::qWaitFor([&] { return std::ranges::count(Sounding(), note) == 1; }, 3000))
            return false;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Escape);
        return WaitForNotes({}, 500);
    };
    ASSERT_TRUE(ActivateAndWait(form.get(), 20));
    EXPECT_TRUE(escapeEndsAll(form.get(), 67));
    view->show();
    ASSERT_TRUE(ActivateAndWait(view, 20));
    EXPECT_TRUE(escapeEndsAll(view, 69));
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text().isEmpty(); }, 2000));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(MidiTest, VelocityPedalAndBendAreHeard)
{
    if (!HaveSoundServer())
        GTEST_SKIP() << "PULSE_SERVER is not set: no sound server to play to (scripts/test starts one)";
    ScratchDir scratch;
    NullSinkRecorder recorder(scratch);
    ASSERT_TRUE(recorder.ok());
    Keys keys;
    Connect();
    ASSERT_TRUE(recorder.StartRecording());
    auto play = [&](int velocity, int ms) {
        keys.Send({0x90, 69, static_cast<unsigned char>(velocity)}); // the A at 440: twice the sample's pitch
        QTest::qWait(ms);
        keys.Send({0x80, 69, 0});
        QTest::qWait(400);
    };
    play(127, 400);
    play(32, 400);
    // The pedal holds the released note until it comes up.
    keys.Send({0xB0, 64, 127});
    keys.Send({0x90, 69, 127});
    QTest::qWait(200);
    keys.Send({0x80, 69, 0});
    QTest::qWait(500);
    EXPECT_EQ(Sounding(), std::vector<int>{69});
    keys.Send({0xB0, 64, 0});
    EXPECT_TRUE(WaitForNotes({}));
    QTest::qWait(400);
    // Bent up the whole range while it sounds, timed from when it sounds: on
    // a busy machine a note may take a while to start, and the stretch
    // measured before the bend must not reach it.
    keys.Send({0x90, 69, 127});
    ASSERT_TRUE(WaitForNotes({69}));
    QTest::qWait(500);
    keys.Send({0xE0, 0x7F, 0x7F});
    QTest::qWait(500);
    keys.Send({0x80, 69, 0});
    QTest::qWait(400);
    ASSERT_TRUE(recorder.WaitForMore(4410));
    const std::vector<std::int16_t> rec = recorder.StopRecording();

    const auto sounds = Sounds(rec);
    ASSERT_EQ(sounds.size(), 4u) << rec.size() << " recorded, peak " << PeakAbs(rec, 0, rec.size());
    auto peak = [&](std::size_t i) { return PeakAbs(rec, sounds[i].first, sounds[i].second); };
    EXPECT_NEAR(peak(1) / peak(0), VelocityGain(32), 0.1 * VelocityGain(32));
    EXPECT_GT(peak(0), 3000);
    // Held by the pedal: 200 ms pressed and 500 more.
    EXPECT_GT(sounds[2].second - sounds[2].first, 44100 * 6 / 10);
    const auto [from, to] = sounds[3];
    const std::size_t len = to - from;
    // On a busy machine the server now and then mixes a block of silence in
    // where the output was late, or drops a block it recorded: a stretch
    // with a run of zeros or a step steeper than a sine of 500 Hz can take
    // is left out. The median of the overlapping stretches left.
    auto spoiled = [&](std::size_t a, std::size_t b) {
        const double steepest = 0.12 * PeakAbs(rec, a, b); // 2 pi 500 / 44100 = 0.071, and room
        int zeros = 0;
        for (std::size_t i = a + 1; i < b; ++i) {
            zeros = rec[i] == 0 ? zeros + 1 : 0;
            if (zeros >= 8 || std::abs(rec[i] - rec[i - 1]) > steepest)
                return true;
        }
        return false;
    };
    int left = 0;
    auto pitch = [&](std::size_t a, std::size_t b) {
        const std::size_t w = (b - a) / 5;
        std::vector<double> p;
        for (std::size_t s = a; s + w <= b; s += w / 2)
            if (!spoiled(s, s + w))
                p.push_back(Pitch(rec, s, s + w));
        left += static_cast<int>(p.size());
        if (p.empty())
            return 0.0;
        std::nth_element(p.begin(), p.begin() + p.size() / 2, p.end());
        return p[p.size() / 2];
    };
    const double before = pitch(from + len / 10, from + len * 4 / 10);
    const double after = pitch(from + len * 6 / 10, from + len * 9 / 10);
    EXPECT_NEAR(before, 440, 2) << left << " stretches of 18 unspoiled";
    EXPECT_NEAR(1200 * std::log2(after / before), 200, 2) << left << " stretches of 18 unspoiled";
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST(MidiWithoutASystem, TheSubmenuSaysSoAndNothingWaits)
{
    struct stat st;
    if (::stat("/dev/snd/seq", &st) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    ScopedEnv server("JACK_DEFAULT_SERVER", std::string("tph-no-such-server"));
    ScopedEnv noStart("JACK_NO_START_SERVER", std::string("1"));
    QElapsedTimer clock;
    clock.start();
    QMenu parent;
    MidiInput input;
    EXPECT_FALSE(input.Available());
    EXPECT_TRUE(input.Ports().isEmpty());
    MidiMenu menu(parent, input);
    emit menu.Menu()->aboutToShow();
    ASSERT_EQ(menu.Menu()->actions().size(), 1);
    EXPECT_FALSE(menu.Menu()->actions().front()->isEnabled());
    EXPECT_TRUE(menu.Menu()->actions().front()->text().startsWith("No MIDI system"));
    input.Choose(kSenderPort); // remembered from another day: nothing to connect
    EXPECT_FALSE(input.Connected());
    EXPECT_LT(clock.elapsed(), 2000);
}
