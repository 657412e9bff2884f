#include "desktop/last_session.h"

#include "dialogs/error_box.h"
#include "files/session_file.h"
#include "model/instrument_editor.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <stdexcept>

using namespace tph;

LastSession::LastSession(InstrumentEditor& editor, QMenu* fileMenu, QAction* before)
    : QObject(fileMenu), editor_(editor)
{
    reopen_ = new QAction(QStringLiteral("Reopen &Last Session"), fileMenu);
    reopen_->setObjectName(QStringLiteral("ReopenLastSession1"));
    fileMenu->insertAction(before, reopen_);
    connect(reopen_, &QAction::triggered, this, [this] { Guarded([this] { ReopenClick(); }); });
}

QString LastSession::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/last-session.tss");
}

void LastSession::Save()
{
    const QString path = FilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::vector<std::uint8_t> bytes = EncodeSession(editor_.State());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !f.commit()) {
        // The program is ending: a box would come too late to help.
        std::fprintf(stderr, "tessaphon: the session could not be kept in %s: %s\n", path.toLocal8Bit().constData(),
                     f.errorString().toLocal8Bit().constData());
    }
}

void LastSession::ReopenClick()
{
    const QString path = FilePath();
    QFile f(path);
    if (!f.exists())
        throw std::runtime_error("There is no last session yet: it is kept when Tessaphon ends.");
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("The last session cannot be read: " + f.errorString().toStdString());
    // A session is 35744 bytes: reading a little more tells a longer file.
    const QByteArray data = f.read(1 << 16);
    std::string why;
    const auto state =
        DecodeSession(std::vector<std::uint8_t>(data.begin(), data.end()), why);
    if (!state)
        throw std::runtime_error("The last session cannot be read: " + path.toStdString() + " is " + why + ".");
    editor_.Replace(*state, "Reopen Last Session");
}
