/*
 * Tests the folder, the settings file and its lock file; the first refusal sends QSettings to a
 * temporary folder and becomes the message for the user.
 */
#include "desktop/settings_file.h"

#include "desktop/own_place.h"
#include "files/kept_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

// The organization and application names must be set before this is called, as both are part of
// the path.
QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName() +
           QStringLiteral(".conf");
}

QString CheckSettingsFile()
{
    const QString file = SettingsFilePath();
    const QFileInfo info(file);
    const tph::OwnFolder folder = OpenOwnPlace(QStandardPaths::GenericConfigLocation, info.absolutePath());
    // Only the first problem is kept: a refused folder skips both name checks, and a refused file
    // skips the lock file.
    std::string problem = folder.problem;
    // QSettings' lock file beside it is opened as plainly as the file is.
    for (const QString& name : {info.fileName(), info.fileName() + QStringLiteral(".lock")})
        if (problem.empty())
            problem = tph::NotAKeptFile(folder.Reach(QFile::encodeName(name).toStdString()),
                                        QFile::encodeName(info.absolutePath() + QLatin1Char('/') + name).toStdString());
    if (problem.empty())
        return {};
    // This run's settings, gone with it.
    static QTemporaryDir instead;
    // setPath affects only QSettings objects created afterwards, hence the need to run this check
    // before the first one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, instead.path());
    return QStringLiteral("The settings cannot be read: %1. Tessaphon starts with its defaults and keeps no "
                          "settings this time.")
        .arg(QFile::decodeName(problem.c_str()));
}
