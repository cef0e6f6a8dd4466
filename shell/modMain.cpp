#include "shell/modMain.h"

#include "platform/binaryfile.h"
#include "platform/fileops.h"
#include "platform/ipodroot.h"
#include "platform/mounts.h"
#include "platform/programfolder.h"

#include <cmath>
#include <optional>

clsITunesDB *currentITunesDB = nullptr;

namespace {

std::optional<QString> g_rootOverride;
std::optional<QString> g_derivedRoot;  // the mount table is read once per run
std::optional<bool> g_runningFromShareOverride;

QString ipodRoot()
{
    if (g_rootOverride)
        return *g_rootOverride;
    if (!g_derivedRoot)
        g_derivedRoot = platform::findIPodRoot(platform::programFolder(), platform::readMountTable());
    return *g_derivedRoot;
}

}  // namespace

QString formatHMS(qint64 secs)
{
    const qint64 hours = secs / 3600;
    const qint64 minutes = (secs % 3600) / 60;
    const qint64 seconds = secs % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString getIPodRoot(bool withTrailingBackslash)
{
    QString root = ipodRoot();
    if (withTrailingBackslash) {
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
    } else if (root.endsWith(QLatin1Char('/')) && root.size() > 1) {
        root.chop(1);
    }
    return root;
}

void setIPodRoot(const QString &root)
{
    g_derivedRoot.reset();  // derived again from the program's folder, which a test may have moved
    if (root.isEmpty())
        g_rootOverride.reset();
    else
        g_rootOverride = root;
}

bool runningFromShare()
{
    if (g_runningFromShareOverride)
        return *g_runningFromShareOverride;
    return platform::isOnNetworkShare(platform::programFolder(), platform::readMountTable());
}

void setRunningFromShareOverride(std::optional<bool> value)
{
    g_runningFromShareOverride = value;
}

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

QString formatMegabytes(double megabytes)
{
    const qint64 tenths = std::llround(megabytes * 10.0);
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(std::abs(tenths % 10));
}
