/*
 * Creates each missing folder along a path, one prefix at a time, up to the last "/".
 */
#include "common/filehelpers.h"

#include "platform/fileops.h"

void createFolders(const QString &path)
{
    // The search starts at position 1, so a leading "/" yields no prefix of its own. For "/a/b/f"
    // this makes "/a/" and then "/a/b/".
    for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); slash >= 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString folder = path.left(slash + 1);
        if (!platform::folderExists(folder))
            platform::makeFolder(folder);
    }
}
