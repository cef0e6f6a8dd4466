#include "common/filehelpers.h"

#include "platform/binaryfile.h"
#include "platform/fileops.h"

#include <algorithm>

void createFolders(const QString &path)
{
    for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); slash >= 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString folder = path.left(slash + 1);
        if (!platform::folderExists(folder))
            platform::makeFolder(folder);
    }
}

void copyFileBlock(platform::BinaryFile &source, platform::BinaryFile &destination, qint64 sourcePos, qint64 destPos,
                   qint64 count)
{
    constexpr qint64 kPiece = 65000;
    while (count > 0) {
        const qint64 piece = std::min(count, kPiece);
        destination.write(destPos - 1, source.read(sourcePos - 1, piece));
        sourcePos += piece;
        destPos += piece;
        count -= piece;
    }
}
