// The program's folders in the user's configuration and cache folders,
// opened as its own (see OwnFolder): the user's folder itself is trusted,
// every folder of the program's below it is checked.
#pragma once

#include "files/own_folder.h"

#include <QStandardPaths>
#include <QString>

// Opens `folder`, which lies in the user's folder `generic` (such as
// GenericCacheLocation); a folder elsewhere is checked as a whole.
tph::OwnFolder OpenOwnPlace(QStandardPaths::StandardLocation generic, const QString& folder);
