/*
 * Turns mount-table entries into drive descriptions. It skips pseudo file systems, types each
 * drive as network, removable or fixed, and fills in the total size from statvfs when the mount
 * point can be read. totalSizeOf and freeSpaceOf query a single path and throw instead of
 * returning 0 when the query fails.
 */
#include "platform/drives.h"

#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

bool isPseudoFileSystem(const QString &fsType)
{
    // Type names are matched exactly and with case.
    static const QSet<QString> kPseudo = {
        QStringLiteral("proc"),      QStringLiteral("sysfs"),       QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),   QStringLiteral("tmpfs"),       QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),    QStringLiteral("mqueue"),      QStringLiteral("hugetlbfs"),
        QStringLiteral("debugfs"),   QStringLiteral("tracefs"),     QStringLiteral("securityfs"),
        QStringLiteral("pstore"),    QStringLiteral("bpf"),         QStringLiteral("configfs"),
        QStringLiteral("fusectl"),   QStringLiteral("autofs"),      QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"),  QStringLiteral("rpc_pipefs"),  QStringLiteral("nsfs"),
        QStringLiteral("overlay"),   QStringLiteral("ramfs"),       QStringLiteral("selinuxfs"),
        QStringLiteral("rootfs"),    QStringLiteral("fuse.lxcfs"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse"),
    };
    return kPseudo.contains(fsType);
}

// The added slash keeps "/mediastore" from counting as below "/media"; the folder itself is not
// below itself either.
bool isBelow(const QString &path, const QString &folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

// "sdb1" for "/dev/sdb1", also when the source is a link such as /dev/disk/by-label/IPOD.
QString blockDeviceName(const QString &source)
{
    // A link is resolved to the real device name. When it cannot be resolved, the source's own
    // file name is used.
    if (!source.startsWith(QLatin1String("/dev/")))
        return {};
    const QString real = QFileInfo(source).canonicalFilePath();
    return QFileInfo(real.isEmpty() ? source : real).fileName();
}

bool readsOne(const QString &path)
{
    QFile file(path);
    // Trimming drops the trailing newline that sysfs files end with.
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "1";
}

// A disk has <sysBlock>/<disk>/removable; a partition is a folder inside its disk's.
bool isRemovableDevice(const QString &device, const QString &sysBlock)
{
    if (device.isEmpty())
        return false;
    const QString own = sysBlock + QLatin1Char('/') + device + QStringLiteral("/removable");
    if (QFileInfo::exists(own))
        return readsOne(own);
    const QStringList disks = QDir(sysBlock).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &disk : disks) {
        if (QFileInfo(sysBlock + QLatin1Char('/') + disk + QLatin1Char('/') + device).isDir())
            return readsOne(sysBlock + QLatin1Char('/') + disk + QStringLiteral("/removable"));
    }
    return false;
}

bool isReadableFolder(const QString &path)
{
    // Read and execute access are both needed to list the folder and enter it.
    return QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), R_OK | X_OK) == 0;
}

std::optional<struct statvfs> queryFileSystem(const QString &path)
{
    struct statvfs info {};
    // On failure, errno is left as statvfs set it, and queryOrThrow reads it straight away.
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

struct statvfs queryOrThrow(const QString &path)
{
    const std::optional<struct statvfs> info = queryFileSystem(path);
    if (!info)
        throw failureFromErrno(errno, QStringLiteral("cannot query the drive of"), path);
    return *info;
}

}  // namespace

// Types other than FAT come back unchanged.
QString fileSystemName(const QString &fsType)
{
    if (isFatFileSystem(fsType))
        return QStringLiteral("FAT32");
    return fsType;
}

QList<DriveInfo> listDrives(const QList<MountEntry> &mounts, const QString &sysBlock)
{
    QList<DriveInfo> drives;
    for (const MountEntry &mount : mounts) {
        if (isPseudoFileSystem(mount.fsType))
            continue;
        DriveInfo drive;
        drive.path = mount.mountPoint;
        drive.fileSystem = fileSystemName(mount.fsType);
        const QString device = blockDeviceName(mount.source);
        // Network is checked first, so a network mount below /media stays Network. A mount with no
        // /dev source that is not below a media folder stays Unknown.
        if (isNetworkFileSystem(mount.fsType))
            drive.type = DriveType::Network;
        else if (isRemovableDevice(device, sysBlock) || isBelow(mount.mountPoint, QStringLiteral("/media"))
                 || isBelow(mount.mountPoint, QStringLiteral("/run/media")))
            drive.type = DriveType::Removable;
        else if (!device.isEmpty())
            drive.type = DriveType::Fixed;
        drive.ready = isReadableFolder(mount.mountPoint);
        if (drive.ready) {
            // When statvfs fails, totalSize stays 0. Sizes are block counts times the fragment
            // size.
            if (const auto info = queryFileSystem(mount.mountPoint))
                drive.totalSize = static_cast<qint64>(info->f_blocks) * static_cast<qint64>(info->f_frsize);
        }
        drives.append(drive);
    }
    return drives;
}

qint64 totalSizeOf(const QString &path)
{
    const struct statvfs info = queryOrThrow(path);
    return static_cast<qint64>(info.f_blocks) * static_cast<qint64>(info.f_frsize);
}

qint64 freeSpaceOf(const QString &path)
{
    const struct statvfs info = queryOrThrow(path);
    // f_bavail counts the blocks free to unprivileged users, which can be fewer than f_bfree.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

}  // namespace platform
