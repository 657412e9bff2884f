#include "desktop/preview_folders.h"

#include "core/errors.h"
#include "files/config.h"

#include <QStandardPaths>

namespace tph {

PreviewFolders PreviewFoldersHere()
{
    PreviewFolders f;
    f.program = ProgramDir();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        f.user = cache.toStdString() + "/preview/";
    if (!f.program.empty())
        f.data = f.program + "../share/tessaphon/";
    return f;
}

std::string ReadWorkDir(const std::string& cfgPath)
{
    const PreviewFolders folders = PreviewFoldersHere();
    std::string workDir = ReadConfig(cfgPath, ChooseWorkDir(folders));
    if (!workDir.empty() && workDir == folders.user) {
        try {
            ProvideUserWorkDir(folders);
        } catch (const RuntimeError&) {
            // The first preview then names the missing EMPTY.WAV, which says
            // more than a box at start-up would.
        }
    }
    return workDir;
}

} // namespace tph
