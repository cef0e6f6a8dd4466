#pragma once

#include "platform/mounts.h"

#include <QList>
#include <QString>

namespace platform {

enum class DriveType { Unknown, Removable, Fixed, Network };

struct DriveInfo {
    QString path;        // mount point
    DriveType type = DriveType::Unknown;
    bool ready = false;  // mounted and readable
    QString fileSystem;  // "FAT32" for vfat, msdos and fuse.fusefat; otherwise the mount's type
    qint64 totalSize = 0;  // bytes; 0 when the file system does not say
};

// The mounted file systems, in mount-table order, with pseudo file systems left out. A drive is
// removable when /sys/block/<dev>/removable says 1 (or the device's parent disk's does), or when
// it is mounted below /media or /run/media.
QList<DriveInfo> listDrives(const QList<MountEntry> &mounts, const QString &sysBlock = QStringLiteral("/sys/block"));

// The name a drive list gives a mount's file system type: "FAT32" for vfat, msdos and fuse.fusefat.
QString fileSystemName(const QString &fsType);

// Total size and free space, in bytes, of the file system holding `path` (statvfs).
// Throws RuntimeFailure when the query fails. A file system that reports no sizes gives 0.
qint64 totalSizeOf(const QString &path);
qint64 freeSpaceOf(const QString &path);

}  // namespace platform
