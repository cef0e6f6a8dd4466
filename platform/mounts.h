#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace platform {

struct MountEntry {
    QString mountPoint;  // where it is mounted, unescaped (\040 -> space)
    QString fsType;      // "vfat", "fuse.fusefat", "cifs", "ext4", ...
    QString source;      // "/dev/sdb1", "//server/share", ...
};

// Parses a file in the format of /proc/self/mountinfo. An unreadable file gives an empty list.
QList<MountEntry> readMountTable(const QString &mountinfoPath = QStringLiteral("/proc/self/mountinfo"));

// The mount that holds `path`: the entry with the longest mount point that is `path` or a parent of it
// (the last such entry wins, as later mounts hide earlier ones).
std::optional<MountEntry> mountHolding(const QString &path, const QList<MountEntry> &mounts);

// cifs, smb3, smbfs, nfs, nfs4, fuse.sshfs, 9p, afs, ceph, ...
bool isNetworkFileSystem(const QString &fsType);

// The FAT file systems an iPod's drive is mounted as: vfat, msdos, and fuse.fusefat.
bool isFatFileSystem(const QString &fsType);

}  // namespace platform
