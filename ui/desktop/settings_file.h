// The settings file (QSettings's, in the user's configuration folder) is
// looked at before QSettings opens it: a pipe there would hold the start
// for good, and a device or folder would be replaced.
#pragma once

#include <QString>

// Where QSettings keeps the program's settings.
QString SettingsFilePath();

// Checks the settings' folder and file. When either is refused, the settings
// go to a private temporary folder for this run, so the program starts with
// its defaults and opens nothing in the user's folder; the returned text
// says so. Empty when the stored settings are used. Before any QSettings.
QString CheckSettingsFile();
