/*
 * A pull on the menu bar's handle ends in StartSampleDrag, which opens the drag folder, removes
 * sample folders left there for more than a day, renders the sample into a new folder and offers
 * that file's URL to the drop target. Each folder made is noted in one list, shared through
 * Made(), whose destructor removes them at exit. When the folder in the cache is refused, a
 * private temporary one takes its place for the whole run.
 */
#include "desktop/sample_drag.h"

#include "desktop/own_place.h"

#include "dialogs/error_box.h"
#include "core/errors.h"
#include "formats/sample_writers.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <utility>
#include <vector>

namespace {

// A folder of ours, so that cleaning up never touches another program's.
const std::string kFolderPrefix = "sample-";

// How long a receiving program has to copy a file that a drag from a run
// that crashed left behind.
constexpr std::chrono::hours kKeepFor{24};

// F_DUPFD_CLOEXEC gives a second descriptor for the same open folder and keeps it from being
// inherited by programs started later.
tph::Fd Copy(const tph::Fd& fd) { return tph::Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)); }

// The folders this run's drags made, removed when the program ends: by then
// the receiving programs have copied them, or never will. Each is known by
// the folder that holds it, open, and its name there.
struct MadeThisRun {
    // Entries must stay in the order they were made, since the destructor relies on it to empty a
    // folder before removing it.
    std::vector<std::pair<tph::Fd, std::string>> folders;
    ~MadeThisRun()
    {
        // Newest first: a private folder goes after the samples in it.
        for (auto f = folders.rbegin(); f != folders.rend(); ++f)
            tph::RemoveFolderAt(f->first.get(), f->second);
    }
};

MadeThisRun& Made()
{
    // Built on first use. When PrivateFolder is the first caller, this list is finished before
    // that function's static and so destroyed after it; the entries still work then, because they
    // hold descriptors of their own.
    static MadeThisRun made;
    return made;
}

// Once a run, where the cache's folder is refused.
const tph::OwnFolder& PrivateFolder()
{
    // The initialiser's result is kept whether it worked or not, so a temporary folder that was
    // refused once is not tried again in this run.
    static const tph::OwnFolder folder = [] {
        const std::string temp = QFile::encodeName(QDir::tempPath()).toStdString();
        tph::OwnFolder f = tph::OpenOwnFolder(temp, "");
        if (!f.ok())
            return f;
        try {
            tph::OwnFolder made = tph::MakeUniqueFolder(f, "tessaphon-drag-");
            // Noted before any sample is rendered into it, which puts it behind those samples in
            // the reversed clean-up. The name is what follows the last slash:
            // "/tmp/tessaphon-drag-x1" gives "tessaphon-drag-x1".
            Made().folders.emplace_back(Copy(f.fd), made.path.substr(made.path.rfind('/') + 1));
            return made;
        } catch (const tph::InOutError&) {
            return tph::OwnFolder{};
        }
    }();
    return folder;
}

} // namespace

QString SampleDragFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/drag");
}

tph::OwnFolder OpenSampleDragFolder()
{
    tph::OwnFolder own = OpenOwnPlace(QStandardPaths::GenericCacheLocation, SampleDragFolder());
    if (own.ok())
        return own;
    const tph::OwnFolder& instead = PrivateFolder();
    // Every drag comes through here, but std::exchange returns false only the first time, so the
    // line is printed once a run.
    static bool said = false;
    if (!std::exchange(said, true))
        std::fprintf(stderr, "tessaphon: %s, so dragged samples are not kept there; they go to %s for this run\n",
                     own.problem.c_str(), instead.ok() ? instead.path.c_str() : "no folder");
    // The private folder has to stay open for later drags, so the caller gets a duplicate
    // descriptor and not the static's own.
    tph::OwnFolder copy;
    copy.path = instead.path;
    copy.fd = Copy(instead.fd);
    return copy;
}

QString SampleDragFileName(const tph::TInstrumentRec& instrument)
{
    const std::string text = instrument.InstrName.str();
    // Latin-1 maps each byte to one character, so no name can fail to decode.
    QString name = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    // Dots and slashes are replaced too, so the name cannot lead into another folder or start with
    // a dot: "Bass/Drum 1." becomes "Bass_Drum 1_". A name made only of symbols turns into
    // underscores and is not empty below.
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("Tessaphon sample");
    return name + QStringLiteral(".wav");
}

QString RenderDragSample(const Program& prog, const tph::OwnFolder& root)
{
    // With a folder for each rendering, a second drag of an instrument of the same name does not
    // overwrite a file that a program may still be copying.
    const tph::OwnFolder dir = tph::MakeUniqueFolder(root, kFolderPrefix);
    const std::string name = dir.path.substr(dir.path.rfind('/') + 1);
    const QString file = SampleDragFileName(prog.Editor.Instrument());
    try {
        tph::WriteWaveFile(dir.Reach(QFile::encodeName(file).toStdString()), prog.Editor.Instrument(),
                           prog.Editor.Table(1), prog.Editor.Table(2));
    } catch (...) {
        // The folder is not in the list yet, so nothing else would remove it at exit.
        tph::RemoveFolderAt(root.fd.get(), name);
        throw;
    }
    Made().folders.emplace_back(Copy(root.fd), name);
    return QFile::decodeName(dir.path.c_str()) + QLatin1Char('/') + file;
}

void RemoveDragSamples(const tph::OwnFolder& root, std::chrono::seconds age)
{
    // The age is turned into a point in time: 24 hours puts it 86400 seconds before now.
    tph::RemoveOldFolders(root, kFolderPrefix, std::time(nullptr) - static_cast<std::time_t>(age.count()));
}

void StartSampleDrag(QWidget* source, const Program& prog)
{
    const tph::OwnFolder root = OpenSampleDragFolder();
    RemoveDragSamples(root, kKeepFor);
    QString file;
    {
        // The inner block ends the hourglass before the drag begins, and also when rendering
        // throws.
        HourGlass hourGlass;
        file = RenderDragSample(prog, root);
    }
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    QDrag drag(source);
    drag.setMimeData(data);
    // Events are handled while exec waits for the drop; their handlers must not count as nested in
    // the one that began the drag.
    ModalLoop loop;
    drag.exec(Qt::CopyAction);
}

void PutSampleDragHandle(QMenuBar* bar, const Program& prog)
{
    // Measured before the handle is in the bar, as the height to keep. If 22 becomes 26 with the
    // handle, it has grown by 4 and the handle is cut to 18.
    const int barHeight = bar->sizeHint().height();
    auto* handle = new SampleDragHandle(prog, bar);
    // As tall as the bar lets it be, so its text sits on the menus' line.
    handle->setFixedHeight(barHeight);
    bar->setCornerWidget(handle, Qt::TopRightCorner);
    const int grown = bar->sizeHint().height() - barHeight;
    if (grown > 0)
        handle->setFixedHeight(std::max(0, barHeight - grown));
}

// The program is kept by reference and read at each drag, so it must outlive the handle.
SampleDragHandle::SampleDragHandle(const Program& prog, QWidget* parent) : QLabel(parent), prog_(prog)
{
    setObjectName(QStringLiteral("SampleDragHandle"));
    setText(tr("\u283F Drag Sample"));
    setAlignment(Qt::AlignCenter);
    setToolTip(tr("Drag the current sample from here into a file manager or another program (WAVE file)"));
    setCursor(Qt::OpenHandCursor);
    setContentsMargins(4, 0, 4, 0);
}

void SampleDragHandle::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void SampleDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    // Small movements during a click do not count: with a start distance of 10, a move of 6 across
    // and 3 down is ignored, and 6 and 4 starts the drag.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return QLabel::mouseMoveEvent(event);
    // Cleared before the drag runs, so one press starts at most one drag even if the release never
    // reaches this label.
    pressed_ = false;
    Guarded([this] { StartSampleDrag(this, prog_); });
}
