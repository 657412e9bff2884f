#include "desktop/last_session.h"

#include "ui_main_window.h"

#include "menus/edit_menu.h"
#include "dialogs/error_box.h"
#include "files/session_file.h"
#include "windows/main_window.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <stdexcept>

using namespace tph;

LastSession::LastSession(MainWindow& form) : QObject(&form), form_(form)
{
    Ui::MainWindow& u = *form.form();
    reopen_ = new QAction(QStringLiteral("Reopen &Last Session"), &form);
    reopen_->setObjectName(QStringLiteral("ReopenLastSession1"));
    u.File1->insertAction(u.SaveInstrumentAction, reopen_);
    connect(reopen_, &QAction::triggered, this, [this] { Guarded([this] { ReopenClick(); }); });
    connect(&form, &MainWindow::Closed, this, [this] { Save(); });
}

QString LastSession::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/last-session.tss");
}

void LastSession::Save()
{
    const QString path = FilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::vector<std::uint8_t> bytes = EncodeSession(CaptureState(form_.prog()));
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
    form_.Edit()->Replace(*state, "Reopen Last Session");
}
