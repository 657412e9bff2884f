/*
 * Keeps one instrument state in a file between runs. The main form's Closed signal leads to Save,
 * which encodes the state and writes it; the menu item leads to ReopenClick, which reads, decodes
 * and hands it to the edit menu's Replace. A failed save goes to stderr, while a failed reopening
 * is thrown to the Guarded call around the menu handler.
 */
#include "last_session.h"

#include "ui_tessaphon.h"

#include "edit_menu.h"
#include "error_box.h"
#include "instrument_watch.h"
#include "session_file.h"
#include "tessaphon.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <stdexcept>

using namespace tph;

LastSession::LastSession(TForm1& form) : QObject(&form), form_(form)
{
    Ui::TForm1& u = *form.form();
    reopen_ = new QAction(QStringLiteral("Reopen &Last Session"), &form);
    reopen_->setObjectName(QStringLiteral("ReopenLastSession1"));
    u.File1->insertAction(u.SaveAs1, reopen_);
    connect(reopen_, &QAction::triggered, this, [this] { Guarded([this] { ReopenClick(); }); });
    connect(&form, &TForm1::Closed, this, [this] { Save(); });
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
    // Tested in order, each step only after the one before it. The new file takes the old one's
    // place in commit(), so a failed write leaves the earlier session as it was.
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
    // Thrown before Replace, so a damaged file leaves the current instrument alone.
    if (!state)
        throw std::runtime_error("The last session cannot be read: " + path.toStdString() + " is " + why + ".");
    form_.Edit()->Replace(*state, "Reopen Last Session");
}
