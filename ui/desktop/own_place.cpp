/*
 * Splits a folder's path into a base and the part below it for OpenOwnFolder, at the user's
 * generic folder if it lies there, otherwise at its last slash.
 */
#include "desktop/own_place.h"

#include <QFile>

tph::OwnFolder OpenOwnPlace(QStandardPaths::StandardLocation generic, const QString& folder)
{
    const QString base = QStandardPaths::writableLocation(generic);
    // The added slash keeps a neighbour out: "/home/u/.config2/x" does not lie in
    // "/home/u/.config".
    if (!base.isEmpty() && folder.startsWith(base + QLatin1Char('/')))
        return tph::OpenOwnFolder(QFile::encodeName(base).toStdString(),
                                  QFile::encodeName(folder.mid(base.size() + 1)).toStdString());
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return tph::OpenOwnFolder(QFile::encodeName(slash > 0 ? folder.left(slash) : QStringLiteral("/")).toStdString(),
                              QFile::encodeName(folder.mid(slash + 1)).toStdString());
}
