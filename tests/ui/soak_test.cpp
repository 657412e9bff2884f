// A seeded random soak of the whole program: the five windows as the program
// creates them, driven by clicks, typing, keys and menu commands, with the
// file dialogs answered from a scratch folder of good and bad files. It fails
// on a crash or sanitizer report (the process dies), a leak (reported at
// exit), an event that does not end (the watchdog aborts), a file that
// changed without a save or a saved file that does not read back.
//
//   TESSAPHON_SOAK_SEED    replays the run that printed this seed
//   TESSAPHON_SOAK_EVENTS  number of events (default 20000)

#include "files/instrument_file.h"
#include "dsp/real48.h"
#include "render/renderer.h"
#include "formats/containers/container_table.h"
#include "formats/sample_writers.h"
#include "sound_test_util.h"
#include "files/twf_file.h"
#include "windows/export_options_window.h"
#include "ui_instrument_settings_window.h"
#include "dsp/wave_kind.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace tph;
namespace fs = std::filesystem;

namespace {

constexpr long kDefaultEvents = 20000;
// One event (a render, a preview) takes well under a second even under the
// sanitizers; this long without the next one is a hang.
constexpr auto kStallLimit = std::chrono::seconds(30);
// Renders and previews stay short so the run spends its time on events: a
// longer sample length is put back to 0.05 to 0.25 s with the length bar of
// the instrument settings before the next event.
constexpr long double kMaxSeconds = 0.25L;
// A control among those a pick chose from this often was driven, but for a
// chance below 1e-6 with up to 35 to choose from.
constexpr int kOffers = 500;

std::uint64_t SeedFromEnvironment()
{
    if (const char* s = std::getenv("TESSAPHON_SOAK_SEED"))
        return std::strtoull(s, nullptr, 0);
    return std::random_device{}() ^ static_cast<std::uint64_t>(
                                        std::chrono::steady_clock::now().time_since_epoch().count());
}

long EventsFromEnvironment()
{
    if (const char* s = std::getenv("TESSAPHON_SOAK_EVENTS"))
        return std::max(1L, std::strtol(s, nullptr, 10));
    return kDefaultEvents;
}

// Aborts the process, naming the event and the seed, when no event has
// started for kStallLimit.
class Watchdog {
public:
    explicit Watchdog(std::uint64_t seed) : seed_(seed), thread_([this] { Run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Beat(long index, std::string what)
    {
        std::lock_guard lock(mutex_);
        index_ = index;
        what_ = std::move(what);
        last_ = std::chrono::steady_clock::now();
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(500));
            if (!stop_ && std::chrono::steady_clock::now() - last_ > kStallLimit) {
                std::fprintf(stderr, "soak: event %ld (%s) has not ended after %lld s; seed %llu\n", index_,
                             what_.c_str(), static_cast<long long>(kStallLimit.count()),
                             static_cast<unsigned long long>(seed_));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    std::uint64_t seed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    long index_ = -1;
    std::string what_ = "start-up";
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

// What identifies one version of a file: a replaced file has a new inode.
struct Stamp {
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

std::map<std::string, Stamp> Snapshot(const fs::path& dir)
{
    std::map<std::string, Stamp> m;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0)
            continue;
        m[e.path().filename().string()] = Stamp{static_cast<std::uint64_t>(st.st_ino),
                                                static_cast<std::uint64_t>(st.st_size),
                                                st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return m;
}

// Texts a user, a paste or an attacker might put into a box.
const std::vector<std::string>& HostileTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t = {"", " ", "-", ".", "e", "-1", "0", "0.0", "-0", "1e4932", "1e-4951",
                                      "1e99999", "-1e99999", "nan", "inf", "-inf", "0x10", "1,5", "1.5.5",
                                      "  12 ", "+7", "32000", "31999.99", "32000.1", "2147483648",
                                      "-2147483649", "0.000001", "1e-7", "9e18", "\xc3\xbc", "\xe6\xbc\xa2\xe5\xad\x97",
                                      "\xf0\x9f\x92\xa5", "\xef\xbc\x91\xef\xbc\x92", "%n%s%x", "\t", "a\nb"};
        t.push_back("1" + std::string(400, '0'));
        t.push_back("0." + std::string(400, '0') + "1");
        t.push_back("1" + std::string(5000, '0') + "e-5000");
        t.push_back("0." + std::string(5000, '0') + "1e5001");
        t.push_back(std::string(3000, '9'));
        t.push_back(std::string(4000, 'A'));
        t.push_back(std::string(41, 'x'));
        t.push_back(std::string(40, 'y'));
        return t;
    }();
    return texts;
}

class Soak : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        const char* asan = std::getenv("ASAN_OPTIONS");
        ASSERT_TRUE(!asan || !std::strstr(asan, "detect_leaks=0")) << "the soak runs with leak checking on";
#endif
        seed_ = SeedFromEnvironment();
        events_ = EventsFromEnvironment();
        std::printf("soak seed: %llu, %ld events (replay with TESSAPHON_SOAK_SEED=%llu)\n",
                    static_cast<unsigned long long>(seed_), events_, static_cast<unsigned long long>(seed_));
        std::fflush(stdout);
        rng_.seed(seed_);

        // The preview renders into work/ (named by TPHINIT.CFG) and plays
        // through SDL's file output into nothing, about 40 times faster
        // than real time; the dialogs only ever see files/.
        StartMainWindow([this] {
            const fs::path root = fs::current_path();
            work_ = root / "work";
            files_ = root / "files";
            fs::create_directory(work_);
            fs::create_directory(files_);
            fs::create_directory(files_ / "adir");
            ASSERT_EQ(::mkfifo((files_ / "fifo").c_str(), 0600), 0);
            const std::string config = work_.string() + "/";
            test::WriteBytes("TPHINIT.CFG", config.data(), config.size());
            const std::vector<char> empty = soundtest::WaveFile(std::vector<char>(64, 0), 44100, 1, 16);
            soundtest::WriteAll((work_ / "EMPTY.WAV").string(), empty);
        });
        if (HasFatalFailure())
            return;
        windows_ = std::make_unique<test::SecondaryWindows>(prog, form.get());
        secondary_ = {windows_->settaggi1.get(), windows_->settings.get(), windows_->about.get(),
                      windows_->form2.get()};

        // The good files, and what the bad ones are made from.
        SaveInstrument((files_ / "good.TPH").string(), prog.Editor.Instrument());
        auto table = std::make_unique<WaveTable>();
        BuildWaveTable(prog.Editor.Instrument(), 1, wkSawTooth, *table);
        SaveTWFWave((files_ / "good.TWF").string(), *table, "Saw");
        BuildWaveTable(prog.Editor.Instrument(), 1, wkPulse, *table);
        SaveRawWave((files_ / "good.RAW").string(), *table);

        SetFileDialogRunner([this](QWidget*, const FileDialogRequest& r) { return Answer(r); });
        // "Replace it?" before a save over another file: mostly yes.
        SetReplaceQuestionHook([this](const std::string&, const std::string&) {
            ++questions_;
            const bool replace = Chance(75);
            declined_ += replace ? 0 : 1;
            return replace;
        });
        // Modal windows (the toolkit's message boxes, any dialog a command
        // runs with exec) and popup menus are closed shortly after they open,
        // as a user dismissing them would.
        dismisser_.setInterval(10);
        QObject::connect(&dismisser_, &QTimer::timeout, [this] { Dismiss(); });
        dismisser_.start();

        form->show();
        ASSERT_TRUE(test::ActivateAndWait(form.get(), 20));
    }

    void TearDown() override
    {
        dismisser_.stop();
        windows_.reset();
        MainWindowFixture::TearDown();
    }

    // ------------------------------------------------------------ the events

    std::string Step()
    {
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng_);
        if (kind < 28)
            return ClickButton();
        if (kind < 46)
            return MoveSlider();
        if (kind < 66)
            return TypeText();
        if (kind < 78)
            return TriggerCommand();
        if (kind < 86)
            return ClickAnywhere();
        if (kind < 95)
            return PressKey();
        return CloseWindow();
    }

    // Every window of the program that is shown, the main one first: the
    // four of the start and any a command created since. Menus and tooltips
    // are not windows of their own.
    std::vector<QWidget*> ShownWindows() const
    {
        std::vector<QWidget*> w;
        if (form->isVisible())
            w.push_back(form.get());
        for (QWidget* t : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = t->windowType();
            if (t != form.get() && t->isVisible() &&
                (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet))
                w.push_back(t);
        }
        return w;
    }

    template <class T>
    std::vector<T*> Controls()
    {
        std::vector<T*> all;
        for (QWidget* w : ShownWindows())
            for (T* c : w->findChildren<T*>())
                if (c->isVisible() && c->isEnabled()) {
                    all.push_back(c);
                    ++offered_[Name(c)];
                }
        return all;
    }

    template <class T>
    T* Pick(const std::vector<T*>& v)
    {
        return v.empty() ? nullptr : v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng_)];
    }

    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Uniform(0, 99) < percent; }

    static std::string Name(QObject* o)
    {
        const QString n = o->objectName();
        return n.isEmpty() ? std::string(o->metaObject()->className()) : n.toStdString();
    }

    QPoint Inside(QWidget* w)
    {
        return QPoint(Uniform(0, std::max(0, w->width() - 1)), Uniform(0, std::max(0, w->height() - 1)));
    }

    std::string ClickButton()
    {
        QAbstractButton* b = Pick(Controls<QAbstractButton>());
        if (!b)
            return "no button";
        ++driven_[Name(b)];
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        return "click " + Name(b);
    }

    std::string MoveSlider()
    {
        QAbstractSlider* s = Pick(Controls<QAbstractSlider>());
        if (!s)
            return "no slider";
        ++driven_[Name(s)];
        switch (Uniform(0, 3)) {
        case 0: {
            const int v = Chance(20) ? (Chance(50) ? s->minimum() : s->maximum()) : Uniform(s->minimum(), s->maximum());
            s->setValue(v);
            return "set " + Name(s) + " to " + std::to_string(v);
        }
        case 1:
            s->triggerAction(static_cast<QAbstractSlider::SliderAction>(Uniform(1, 6)));
            return "step " + Name(s);
        case 2: {
            static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                                           Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
            QTest::keyClick(s, keys[Uniform(0, 7)]);
            return "key on " + Name(s);
        }
        default:
            QTest::mouseClick(s, Qt::LeftButton, {}, Inside(s));
            return "click on " + Name(s);
        }
    }

    std::string RandomText()
    {
        static const std::string alphabet = "0123456789012345678901234567890123456789.....eE--++ ,xa\xc3\xa9";
        std::string t;
        const int n = Uniform(0, 12);
        for (int i = 0; i < n; ++i)
            t += alphabet[static_cast<std::size_t>(Uniform(0, static_cast<int>(alphabet.size()) - 1))];
        return t;
    }

    std::string TypeText()
    {
        QLineEdit* e = Pick(Controls<QLineEdit>());
        if (!e)
            return "no box";
        ++driven_[Name(e)];
        const std::string text = Chance(50) ? RandomText() : HostileTexts()[static_cast<std::size_t>(
                                                                 Uniform(0, int(HostileTexts().size()) - 1))];
        const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (Chance(50))
            e->selectAll();
        if (q.size() > 40 || Chance(20)) {
            // A paste: one change for the whole text.
            e->insert(q);
            return "paste " + std::to_string(q.size()) + " characters into " + Name(e);
        }
        if (Chance(15)) {
            for (int i = Uniform(1, 5); i > 0; --i)
                QTest::keyClick(e, Qt::Key_Backspace);
            return "backspace in " + Name(e);
        }
        TypeInto(e, q);
        return "type \"" + text + "\" into " + Name(e);
    }

    // QTest types only ASCII; other characters come as the key events of an
    // input method, text without a key code.
    static void TypeInto(QWidget* w, const QString& text)
    {
        for (char32_t c : text.toUcs4()) {
            if (c >= 0x20 && c < 0x7F) {
                QTest::keyClick(w, static_cast<char>(c));
            } else {
                const QString t = QString::fromUcs4(&c, 1);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, t);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, t);
                QApplication::sendEvent(w, &press);
                QApplication::sendEvent(w, &release);
            }
        }
    }

    // The commands of the main window's menus, found anew each time so that
    // added ones are driven too. Submenus are opened by their items. No
    // command needs leaving out: what a command opens modally is closed by
    // the timer, and the file dialogs and error boxes are answered by the
    // hooks; one that blocks in any other way is a hang the watchdog reports.
    std::vector<QAction*> Commands() const
    {
        std::vector<QAction*> all;
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (!a->isSeparator() && a->isEnabled() && a->isVisible())
                    all.push_back(a);
            }
        };
        for (QAction* top : form->menuBar()->actions())
            if (top->menu())
                walk(top->menu());
        return all;
    }

    std::string TriggerCommand()
    {
        if (!form->isVisible())
            return "no command";
        const std::vector<QAction*> commands = Commands();
        for (QAction* c : commands)
            ++offered_[Name(c)];
        QAction* a = Pick(commands);
        if (!a)
            return "no command";
        ++driven_[Name(a)];
        // Save writes the open instrument file without a dialog.
        if (a == u->SaveAction && !form->Current().Path().empty())
            saves_.push_back(Save{SaveKind::Instrument, 1});
        a->trigger();
        return "command " + Name(a);
    }

    std::string ClickAnywhere()
    {
        QWidget* w = Pick(ShownWindows());
        if (!w)
            return "no window";
        const QPoint p = Inside(w);
        QWidget* target = w->childAt(p);
        if (!target)
            target = w;
        QTest::mouseClick(target, Chance(85) ? Qt::LeftButton : Qt::RightButton, {}, target->mapFrom(w, p));
        return "click at " + std::to_string(p.x()) + "," + std::to_string(p.y()) + " on " + Name(target);
    }

    std::string PressKey()
    {
        static const Qt::Key keys[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter,
                                       Qt::Key_Escape, Qt::Key_Space, Qt::Key_Up, Qt::Key_Down,
                                       Qt::Key_Left, Qt::Key_Right, Qt::Key_Backspace, Qt::Key_Delete,
                                       Qt::Key_F, Qt::Key_O, Qt::Key_S, Qt::Key_W};
        QWidget* target = QApplication::focusWidget();
        if (!target || !target->isVisible())
            target = Pick(ShownWindows());
        if (!target)
            return "no window";
        const Qt::Key k = keys[Uniform(0, 15)];
        const Qt::KeyboardModifiers mods = Chance(20) ? Qt::AltModifier : Qt::NoModifier;
        QTest::keyClick(target, k, mods);
        return "key " + std::to_string(int(k)) + (mods ? " with Alt" : "") + " on " + Name(target);
    }

    std::string CloseWindow()
    {
        std::vector<QWidget*> shown = ShownWindows();
        shown.erase(std::remove(shown.begin(), shown.end(), form.get()), shown.end());
        QWidget* w = Pick(shown);
        if (!w)
            return "nothing to close";
        w->close();
        return "close " + Name(w);
    }

    void Dismiss()
    {
        if (QWidget* p = QApplication::activePopupWidget()) {
            p->close();
            ++dismissed_;
        }
        if (QWidget* m = QApplication::activeModalWidget()) {
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
            ++dismissed_;
        }
    }

    // ------------------------------------------------------------ the files

    enum class SaveKind { Instrument, Sample, Waveform, Other };
    struct Save {
        SaveKind kind;
        int filterIndex;
    };

    // The container Save As Sample picks for the filter: the first for none.
    static SampleContainer SavedContainer(const Save& save)
    {
        const auto all = Containers();
        const bool chosen = save.filterIndex >= 1 && save.filterIndex <= static_cast<int>(all.size());
        return all[chosen ? static_cast<std::size_t>(save.filterIndex - 1) : 0].Container;
    }

    SaveKind KindOf(const FileDialogRequest& r) const
    {
        if (r.filters == form->Files().InstrumentSave.Filters())
            return SaveKind::Instrument;
        if (r.filters == form->Files().RAWSave.Filters())
            return SaveKind::Sample;
        if (r.filters == form->Oscillators().WaveSaveDialog.Filters())
            return SaveKind::Waveform;
        return SaveKind::Other;
    }

    std::string ExistingFile()
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(files_))
            names.push_back(e.path().filename().string());
        return names[static_cast<std::size_t>(Uniform(0, static_cast<int>(names.size()) - 1))];
    }

    // A file as a careless program or an attacker might leave it.
    void WriteJunk(const fs::path& path)
    {
        static const std::string sources[] = {"good.TPH", "good.TWF", "good.RAW"};
        test::Bytes b = test::ReadBytes((files_ / sources[Uniform(0, 2)]).string());
        switch (Uniform(0, 3)) {
        case 0: // random bytes of a telling length
        {
            static const int lengths[] = {0, 1, 455, 456, 457, 8819, 8820, 17715, 17716};
            b.assign(static_cast<std::size_t>(Chance(70) ? lengths[Uniform(0, 8)] : Uniform(0, 20000)), 0);
            for (auto& c : b)
                c = static_cast<std::uint8_t>(Uniform(0, 255));
            break;
        }
        case 1: // cut short
            b.resize(static_cast<std::size_t>(Uniform(0, static_cast<int>(b.size()))));
            break;
        default: // a few bytes changed
            for (int i = Uniform(1, 8); i > 0 && !b.empty(); --i)
                b[static_cast<std::size_t>(Uniform(0, static_cast<int>(b.size()) - 1))] =
                    static_cast<std::uint8_t>(Uniform(0, 255));
            break;
        }
        test::WriteBytes(path.string(), b);
    }

    std::string NewName()
    {
        static const char* const endings[] = {"", ".TPH", ".tph", ".WAV", ".RAW", ".XI", ".TWF", ".twf", ".bin", "."};
        static const char* const stems[] = {"s", "with space ", "\xc3\xbcml", "a.b", "-dash"};
        return std::string(stems[Uniform(0, 4)]) + std::to_string(++names_) + endings[Uniform(0, 9)];
    }

    std::optional<FileDialogChoice> Answer(const FileDialogRequest& r)
    {
        ++dialogs_;
        if (Chance(8))
            return std::nullopt;
        std::string name;
        const int pick = Uniform(0, 99);
        if (r.save) {
            static const char* const odd[] = {"adir", "fifo", "missing/sub/x.TPH"};
            if (pick < 50)
                name = NewName();
            else if (pick < 85)
                name = ExistingFile();
            else
                name = odd[Uniform(0, 2)];
        } else {
            if (pick < 25) {
                name = "junk" + std::to_string(Uniform(1, 6)) + (Chance(50) ? ".TWF" : ".TPH");
                WriteJunk(files_ / name);
                before_ = Snapshot(files_); // the soak's own write
            } else if (pick < 85) {
                name = ExistingFile();
            } else {
                static const char* const odd[] = {"fifo", "adir", "missing.TPH", "missing/sub/x.TWF"};
                name = odd[Uniform(0, 3)];
            }
        }
        FileDialogChoice c;
        c.fileName = (files_ / name).string();
        const int n = static_cast<int>(r.filters.size());
        c.filterIndex = Chance(95) ? Uniform(1, std::max(1, n)) : Uniform(0, n + 1);
        if (r.save) {
            Save s{KindOf(r), c.filterIndex};
            // A sample's typed extension names its container, whatever the filter.
            if (s.kind == SaveKind::Sample)
                if (const auto typed = ContainerOfFileName(name)) {
                    const auto all = Containers();
                    for (std::size_t k = 0; k < all.size(); ++k)
                        if (all[k].Container == *typed)
                            s.filterIndex = static_cast<int>(k) + 1;
                }
            saves_.push_back(s);
        }
        return c;
    }

    Stamp FolderStamp() const
    {
        struct stat st {};
        ::stat(files_.c_str(), &st);
        return Stamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                     st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }

    // What the event changed in files/ against what it was asked to save.
    void CheckFiles(long index, const std::string& what, bool failed)
    {
        const std::map<std::string, Stamp> after = Snapshot(files_);
        std::vector<std::string> changed;
        for (const auto& [name, stamp] : after) {
            auto it = before_.find(name);
            // A container may keep its zones' samples in a folder beside its file.
            const bool folder = fs::is_directory(files_ / name) && !saves_.empty() &&
                                saves_.front().kind == SaveKind::Sample;
            if ((it == before_.end() || !(it->second == stamp)) && !folder)
                changed.push_back(name);
        }
        for (const auto& [name, stamp] : before_)
            EXPECT_TRUE(after.count(name)) << "event " << index << " (" << what << ") removed " << name
                                           << "; seed " << seed_;
        if (saves_.empty() || failed || declined_ > 0) {
            const char* why = failed ? " and failed" : declined_ ? " though told not to" : " without a save";
            EXPECT_TRUE(changed.empty()) << "event " << index << " (" << what << ") changed " << changed.front()
                                         << why << "; seed " << seed_;
        } else if (saves_.size() == 1) {
            // An SFZ file may come with the folder of its samples.
            const Save& save = saves_.front();
            const bool sfz = save.kind == SaveKind::Sample && SavedContainer(save) == SampleContainer::Sfz;
            ASSERT_TRUE(changed.size() == 1 || (sfz && changed.size() == 2))
                << "event " << index << " (" << what << ") saved without error; seed " << seed_;
            std::string file = changed.front();
            for (const std::string& name : changed)
                if (fs::is_regular_file(files_ / name))
                    file = name;
            Verify(index, what, save, files_ / file);
        } else {
            EXPECT_LE(changed.size(), saves_.size()) << "event " << index << " (" << what << "); seed " << seed_;
        }
        before_ = after;
    }

    void Verify(long index, const std::string& what, const Save& save, const fs::path& path)
    {
        const test::Bytes b = test::ReadBytes(path.string());
        const std::string where = "event " + std::to_string(index) + " (" + what + ") saved " +
                                  path.filename().string() + "; seed " + std::to_string(seed_);
        ++verified_;
        switch (save.kind) {
        case SaveKind::Instrument: {
            TInstrumentRec back{};
            LoadInstrument(path.string(), back);
            EXPECT_TRUE(back == prog.Editor.Instrument()) << where;
            break;
        }
        case SaveKind::Sample: {
            const SampleContainer container = SavedContainer(save);
            if (container != SampleContainer::Raw && container != SampleContainer::XI &&
                container != SampleContainer::Wave) {
                // The window writes what the engine writes for the same
                // options, under the same name (a file may name its others).
                const fs::path engine = work_ / "engine" / path.filename();
                fs::remove_all(work_ / "engine");
                fs::create_directory(work_ / "engine");
                const ExportFormat f = HeldBy(container, form->ExportOptions().Format());
                WriteSampleFile(engine.string(), f, prog.Editor.Instrument(), prog.Editor.Table(1),
                                prog.Editor.Table(2));
                EXPECT_TRUE(b == test::ReadBytes(engine.string())) << where;
                fs::remove_all(work_ / "engine");
                break;
            }
            // The rendering as it always was, without a patch after it.
            if (!form->ExportOptions().Format().Plain() ||
                CarriesPatch(HeldBy(container, form->ExportOptions().Format()))) {
                VerifyExport(where, container, b);
                break;
            }
            const std::uint64_t values = 2 * static_cast<std::uint64_t>(RenderedSampleCount(prog.Editor.Instrument()));
            test::Bytes header;
            if (container == SampleContainer::XI) {
                const XIHeader h = BuildXIHeader(prog.Editor.Instrument());
                header.assign(h.begin(), h.end());
            } else if (container == SampleContainer::Wave) {
                const WaveHeader h = BuildWaveHeader(prog.Editor.Instrument());
                header.assign(h.begin(), h.end());
            }
            ASSERT_EQ(b.size(), header.size() + values) << where;
            EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin())) << where;
            break;
        }
        case SaveKind::Waveform:
            if (save.filterIndex == 2) {
                EXPECT_EQ(b.size(), 2u * WaveTableLength) << where;
            } else {
                std::string caption;
                auto table = std::make_unique<WaveTable>();
                LoadTWFWave(path.string(), caption, *table);
                EXPECT_TRUE(*table == prog.Editor.Table(1) || *table == prog.Editor.Table(2)) << where;
            }
            break;
        case SaveKind::Other:
            --verified_;
            break;
        }
    }

    // A sample with export options (another rate or depth, a loop, a
    // tuning): a complete file of its container.
    void VerifyExport(const std::string& saved, SampleContainer container, const test::Bytes& b)
    {
        const ExportFormat& f = form->ExportOptions().Format();
        const std::int32_t count = RenderedSampleCount(prog.Editor.Instrument());
        // A length below zero, or a value or two that another rate makes none.
        const bool empty = static_cast<std::int64_t>(count) * f.Rate < 2 * RenderRate;
        const std::string where = saved + "; " + std::to_string(count) + " values at " + std::to_string(f.Rate) +
                                  " Hz, " + std::to_string(f.Bits) + " bits, loop " + LoopText(f.Loop) + ", tune " +
                                  TuneText(f.Tune) + ", " + std::to_string(b.size()) + " bytes";
        if (container == SampleContainer::Wave) {
            SDL_AudioSpec spec{};
            Uint8* data = nullptr;
            Uint32 length = 0;
            ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1, &spec, &data,
                                     &length),
                      nullptr)
                << where << ": " << SDL_GetError();
            SDL_FreeWAV(data);
            EXPECT_TRUE(length > 0 || empty) << where;
            EXPECT_EQ(spec.freq, form->ExportOptions().Format().Rate) << where;
        } else if (container == SampleContainer::XI) {
            static const std::string magic = "Extended Instrument: ";
            ASSERT_TRUE(b.size() > sizeof(XIHeader) || (empty && b.size() == sizeof(XIHeader))) << where;
            EXPECT_TRUE(std::equal(magic.begin(), magic.end(), b.begin())) << where;
        } else {
            EXPECT_TRUE(b.size() > 0 || empty) << where;
            EXPECT_EQ(b.size() % static_cast<std::size_t>(form->ExportOptions().Format().Bits / 8), 0u) << where;
        }
    }

    // ------------------------------------------------------------ the run

    void KeepSamplesShort()
    {
        if (!(ToExtended(prog.Editor.Instrument().SampleLength) <= kMaxSeconds)) {
            QScrollBar* bar = windows_->settings->form()->ISLenSB;
            bar->setValue(bar->value() == 1 ? 2 : 1); // a change, so the length is stored
            bar->setValue(Uniform(1, 5));
        }
    }

    void Run()
    {
        Watchdog watchdog(seed_);
        std::map<QWidget*, int> opened, closed;
        std::map<QWidget*, bool> wasShown;
        std::deque<std::string> recent;
        before_ = Snapshot(files_);
        folder_ = FolderStamp();
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < events_; ++i) {
            KeepSamplesShort();
            watchdog.Beat(i, recent.empty() ? "the first" : "the one after \"" + recent.back() + "\"");
            saves_.clear();
            declined_ = 0;
            const int dialogsBefore = dialogs_;
            const std::size_t errorsBefore = errors.size();
            const std::string what = Step();
            watchdog.Beat(i, what);
            // Queued work (repaints above all) runs after every few events,
            // as when a quick user's events come faster than the paints.
            if (i % 4 == 3)
                QCoreApplication::processEvents();
            // What the event left open is closed before the next one, so a
            // seed replays the same run.
            Dismiss();
            recent.push_back(what);
            if (recent.size() > 12)
                recent.pop_front();

            // Only a file dialog or a change of the folder's listing (every
            // writer replaces its file) can have touched a file.
            if (dialogs_ != dialogsBefore || FolderStamp() != folder_)
                CheckFiles(i, what, errors.size() > errorsBefore);
            folder_ = FolderStamp();
            for (std::size_t e = errorsBefore; e < errors.size(); ++e)
                EXPECT_FALSE(errors[e].empty()) << "event " << i << " (" << what << ") showed an empty error box";
            for (QWidget* s : secondary_) {
                if (s->isVisible() && !wasShown[s])
                    ++opened[s];
                if (!s->isVisible() && wasShown[s])
                    ++closed[s];
                wasShown[s] = s->isVisible();
            }
            // The main window was closed: the user starts the program again.
            if (!form->isVisible()) {
                form->show();
                ++restarts_;
            }
            if (HasFailure()) {
                std::string last;
                for (const std::string& r : recent)
                    last += "\n  " + r;
                ADD_FAILURE() << "soak stopped at event " << i << "; seed " << seed_ << "; the last events:" << last;
                return;
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("soak: %ld events in %.1f s; %d previews, %d file dialogs, %d saved files read back, "
                    "%d replace questions, %d modal windows or menus dismissed, %d restarts; %zu error boxes, "
                    "the most frequent:\n",
                    events_, seconds, driven_["PlayButton"], dialogs_, verified_, questions_, dismissed_, restarts_,
                    errors.size());
        std::map<std::string, int> texts;
        for (const std::string& e : errors)
            ++texts[e.substr(0, 100)];
        std::vector<std::pair<int, std::string>> frequent;
        for (const auto& [text, n] : texts)
            frequent.emplace_back(n, text);
        std::sort(frequent.rbegin(), frequent.rend());
        for (std::size_t k = 0; k < frequent.size() && k < 8; ++k)
            std::printf("  %5d  %s\n", frequent[k].first, frequent[k].second.c_str());

        // Nothing was written beside the scratch folder's own places: the
        // preview's file goes to the working directory, saves to files/.
        for (const fs::directory_entry& e : fs::directory_iterator(fs::current_path()))
            EXPECT_TRUE(e.path() == work_ || e.path() == files_ || e.path().filename() == "TPHINIT.CFG")
                << "unexpected " << e.path();
        for (const fs::directory_entry& e : fs::directory_iterator(work_))
            EXPECT_TRUE(e.path().filename() == "EMPTY.WAV" || e.path().filename() == "~~TEMP.WAV")
                << "unexpected " << e.path();

        // With the default number of events everything is reached.
        if (events_ >= kDefaultEvents) {
            for (QWidget* s : secondary_) {
                EXPECT_GT(opened[s], 0) << Name(s) << " was never opened";
                EXPECT_GT(closed[s], 0) << Name(s) << " was never closed";
            }
            EXPECT_GT(verified_, 0);
            // Each pick is one of at most a few dozen, so what was offered
            // often enough and never driven means the soak cannot reach it.
            // Commands count their offers as controls do: one enabled only
            // now and then (Redo after an Undo) is not offered often.
            for (const auto& [name, offers] : offered_)
                EXPECT_TRUE(offers < kOffers || driven_.count(name))
                    << name << " was offered " << offers << " times but never driven; seed " << seed_;
        }
    }

    std::uint64_t seed_ = 0;
    long events_ = 0;
    std::mt19937_64 rng_;
    fs::path work_, files_;
    std::unique_ptr<test::SecondaryWindows> windows_;
    std::vector<QWidget*> secondary_;
    QTimer dismisser_;

    std::map<std::string, Stamp> before_;
    Stamp folder_;
    std::vector<Save> saves_;
    std::map<std::string, int> offered_; // how often each was among those a pick chose from
    std::map<std::string, int> driven_; // how often each was driven
    int names_ = 0;
    int dialogs_ = 0;
    int questions_ = 0;
    int declined_ = 0; // in this event
    int verified_ = 0;
    int dismissed_ = 0;
    int restarts_ = 0;
    soundtest::ScopedEnv driver_{"SDL_AUDIODRIVER", std::string("disk")};
    soundtest::ScopedEnv output_{"SDL_DISKAUDIOFILE", std::string("/dev/null")};
    soundtest::ScopedEnv delay_{"SDL_DISKAUDIODELAY", std::string("1")};
};

TEST_F(Soak, RandomEventsOnEveryWindowLoseNothing) { Run(); }

} // namespace
