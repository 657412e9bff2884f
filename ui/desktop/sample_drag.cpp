#include "desktop/sample_drag.h"

#include "dialogs/error_box.h"
#include "core/errors.h"
#include "formats/sample_writers.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// A folder of ours, so that cleaning up never touches another program's.
const QString kFolderPattern = QStringLiteral("sample-XXXXXX");

// How long a receiving program has to copy a file that a drag from a run
// that crashed left behind.
constexpr std::chrono::hours kKeepFor{24};

// The folders this run's drags made, removed when the program ends: by then
// the receiving programs have copied them, or never will.
struct MadeThisRun {
    std::vector<std::filesystem::path> folders;
    ~MadeThisRun()
    {
        std::error_code ec;
        for (const auto& f : folders)
            std::filesystem::remove_all(f, ec);
    }
};

MadeThisRun& Made()
{
    static MadeThisRun made;
    return made;
}

} // namespace

QString SampleDragFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/drag");
}

QString SampleDragFileName(const tph::TInstrumentRec& instrument)
{
    const std::string text = instrument.InstrName.str();
    QString name = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("Tessaphon sample");
    return name + QStringLiteral(".wav");
}

QString RenderDragSample(const Program& prog, const QString& root)
{
    if (!QDir().mkpath(root))
        throw tph::InOutError(tph::ioAccessDenied);
    QTemporaryDir dir(root + QLatin1Char('/') + kFolderPattern);
    if (!dir.isValid())
        throw tph::InOutError(tph::ioAccessDenied);
    const QString file = dir.filePath(SampleDragFileName(prog.Editor.Instrument()));
    tph::WriteWaveFile(QFile::encodeName(file).toStdString(), prog.Editor.Instrument(),
                       prog.Editor.Table(1), prog.Editor.Table(2));
    dir.setAutoRemove(false);
    Made().folders.emplace_back(QFile::encodeName(dir.path()).toStdString());
    return file;
}

void RemoveDragSamples(const QString& root, std::chrono::seconds age)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-age.count());
    const QStringList pattern{kFolderPattern.left(kFolderPattern.indexOf(QLatin1Char('X'))) + QLatin1Char('*')};
    QDir dir(root);
    for (const QFileInfo& folder : dir.entryInfoList(pattern, QDir::Dirs | QDir::NoDotAndDotDot))
        if (folder.lastModified() <= before)
            QDir(folder.filePath()).removeRecursively();
}

void StartSampleDrag(QWidget* source, const Program& prog)
{
    const QString root = SampleDragFolder();
    RemoveDragSamples(root, kKeepFor);
    QString file;
    {
        HourGlass hourGlass;
        file = RenderDragSample(prog, root);
    }
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    QDrag drag(source);
    drag.setMimeData(data);
    ModalLoop loop;
    drag.exec(Qt::CopyAction);
}

void PutSampleDragHandle(QMenuBar* bar, const Program& prog)
{
    const int barHeight = bar->sizeHint().height();
    auto* handle = new SampleDragHandle(prog, bar);
    // As tall as the bar lets it be, so its text sits on the menus' line.
    handle->setFixedHeight(barHeight);
    bar->setCornerWidget(handle, Qt::TopRightCorner);
    const int grown = bar->sizeHint().height() - barHeight;
    if (grown > 0)
        handle->setFixedHeight(std::max(0, barHeight - grown));
}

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
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return QLabel::mouseMoveEvent(event);
    pressed_ = false;
    Guarded([this] { StartSampleDrag(this, prog_); });
}
