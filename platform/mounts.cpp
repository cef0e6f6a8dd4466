/*
 * Reads the kernel's mountinfo table into mount entries and answers questions about them: which
 * mount holds a path, and whether a file system type is a network one or a FAT one. readMountTable
 * hands each line to parseLine, which unescapes fields through unescapeField. mountHolding picks
 * the longest mount point that contains the path at a component boundary.
 */
#include "platform/mounts.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace platform {

namespace {

// The kernel writes space, tab, newline and backslash in paths as \040, \011, \012 and \134.
QString unescapeField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // Needs three characters after the backslash, so a short escape at the end is copied as it
        // stands; "a\040b" becomes "a b".
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool isOctal = digits.size() == 3;
            for (char d : digits)
                isOctal = isOctal && d >= '0' && d <= '7';
            if (isOctal) {
                // For example, "134" read in base 8 is 92, the backslash.
                out.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // Paths are bytes, so they are decoded with the local file name encoding.
    return QFile::decodeName(out);
}

// One line: id parent major:minor root mountpoint options [optional fields...] - fstype source superoptions
std::optional<MountEntry> parseLine(const QByteArray &line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    // Searched from field 6 on, past the six fixed fields, because the number of optional fields
    // varies. In "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw" the separator is
    // field 7, the type is field 8 and the source is field 9.
    const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
    // The file system type and the source must both follow the separator.
    if (fields.size() < 6 || separator < 0 || separator + 2 >= fields.size())
        return std::nullopt;
    MountEntry entry;
    entry.mountPoint = unescapeField(fields.at(4));
    entry.fsType = unescapeField(fields.at(separator + 1));
    entry.source = unescapeField(fields.at(separator + 2));
    if (!entry.mountPoint.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return entry;
}

}  // namespace

QList<MountEntry> readMountTable(const QString &mountinfoPath)
{
    QList<MountEntry> mounts;
    QFile file(mountinfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return mounts;
    // Files under /proc report a size of 0, so atEnd() is true at once: read lines until none comes.
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
        if (auto entry = parseLine(line))
            mounts.append(*entry);
    }
    return mounts;
}

std::optional<MountEntry> mountHolding(const QString &path, const QList<MountEntry> &mounts)
{
    const QString cleanPath = QDir::cleanPath(path);
    std::optional<MountEntry> best;
    qsizetype bestLength = -1;
    for (const MountEntry &entry : mounts) {
        const QString mountPoint = QDir::cleanPath(entry.mountPoint);
        // The boundary check keeps "/media/ipod2" from counting as inside a mount at
        // "/media/ipod"; "/" holds every path.
        const bool holds = mountPoint == QLatin1String("/") || cleanPath == mountPoint
                           || cleanPath.startsWith(mountPoint + QLatin1Char('/'));
        // With >=, a later entry of equal length replaces an earlier one, so of several mounts on
        // one point the one listed last is chosen.
        if (holds && mountPoint.size() >= bestLength) {
            best = entry;
            bestLength = mountPoint.size();
        }
    }
    return best;
}

bool isNetworkFileSystem(const QString &fsType)
{
    static const QSet<QString> kNetwork = {
        QStringLiteral("cifs"),       QStringLiteral("smb3"),          QStringLiteral("smbfs"),
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),          QStringLiteral("ncpfs"),
        QStringLiteral("9p"),         QStringLiteral("afs"),           QStringLiteral("ceph"),
        QStringLiteral("coda"),       QStringLiteral("glusterfs"),     QStringLiteral("lustre"),
        QStringLiteral("davfs"),      QStringLiteral("fuse.sshfs"),    QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.davfs"), QStringLiteral("fuse.smbnetfs"), QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.s3fs"),
    };
    // Compared in lower case; FUSE types carry their "fuse." prefix.
    return kNetwork.contains(fsType.toLower());
}

bool isFatFileSystem(const QString &fsType)
{
    // Compared with case, unlike the network check.
    return fsType == QLatin1String("vfat") || fsType == QLatin1String("msdos") || fsType == QLatin1String("fuse.fusefat");
}

}  // namespace platform
