/*
 * Locates the iPod's root by walking up from the program's folder until a folder holds an
 * iPod_Control folder, stopping at the mount point that holds the start folder. It also tells
 * whether a folder lies on a network file system. Both compare real paths with the mount table's
 * mount points.
 */
#include "platform/ipodroot.h"

#include "platform/ipodpath.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

// Symbolic links are followed, so that the folder is compared with the mount table's real paths.
QString realFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist has no canonical path; its cleaned absolute path is used in its
    // place.
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

bool holdsIPodControl(const QString &folder)
{
    const std::optional<QString> control = resolveIPodPath(folder, QStringLiteral("iPod_Control"));
    return control && QFileInfo(*control).isDir();
}

QString parentOf(const QString &folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    // A top-level folder such as "/media" (slash at 0) or a path with no slash gives "/";
    // "/media/ipod" gives "/media".
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

}  // namespace

QString findIPodRoot(const QString &programFolder, const QList<MountEntry> &mounts)
{
    const QString start = realFolder(programFolder);
    const std::optional<MountEntry> mount = mountHolding(start, mounts);
    const QString stop = mount ? QDir::cleanPath(mount->mountPoint) : QStringLiteral("/");

    for (QString folder = start;; folder = parentOf(folder)) {
        if (holdsIPodControl(folder))
            return folder;
        // The stop check follows the iPod_Control check, so the mount point itself is searched
        // too.
        if (folder == stop || folder == QLatin1String("/"))
            break;
    }
    return stop;
}

bool isOnNetworkShare(const QString &folder, const QList<MountEntry> &mounts)
{
    const std::optional<MountEntry> mount = mountHolding(realFolder(folder), mounts);
    return mount && isNetworkFileSystem(mount->fsType);
}

}  // namespace platform
