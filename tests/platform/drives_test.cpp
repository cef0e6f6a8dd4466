// The drive list the iPod search walks: type, removable, file system, ready state and size.
#include "platform/drives.h"
#include "platform/runtimefailure.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::DriveInfo;
using platform::DriveType;
using platform::MountEntry;

namespace {

TEST(Drives, ListFromAFakeMountTableAndSysBlock)
{
    QTemporaryDir dir;
    // base is the canonical form of the temporary folder, so paths built from it compare equal to
    // the paths the list reports.
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    // A fake /sys/block: sdb is a removable disk with partition sdb1, sda a fixed one.
    const QString sysBlock = base + QStringLiteral("/sys/block");
    // A removable file holding "1" marks the disk as removable. A subfolder such as sdb1 marks a
    // partition of that disk.
    testutil::writeFile(sysBlock + QStringLiteral("/sdb/removable"), "1\n");
    ASSERT_TRUE(QDir().mkpath(sysBlock + QStringLiteral("/sdb/sdb1")));
    testutil::writeFile(sysBlock + QStringLiteral("/sda/removable"), "0\n");
    ASSERT_TRUE(QDir().mkpath(sysBlock + QStringLiteral("/sda/sda2")));
    // sdc has no partition folders, so the stick mounted from /dev/sdc is a whole disk.
    testutil::writeFile(sysBlock + QStringLiteral("/sdc/removable"), "1\n");
    // Only ipod and stick are created; the folder for the "gone" mount is not, so that mount is
    // not ready.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/ipod")));
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/stick")));

    // Each entry gives the mount point, the file system type and the device.
    const QList<MountEntry> mounts{
        {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda2")},
        {QStringLiteral("/proc"), QStringLiteral("proc"), QStringLiteral("proc")},
        {QStringLiteral("/sys/fs/cgroup"), QStringLiteral("cgroup2"), QStringLiteral("cgroup2")},
        {QStringLiteral("/dev/shm"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs")},
        {base + QStringLiteral("/ipod"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")},       // partition of a removable disk
        {base + QStringLiteral("/stick"), QStringLiteral("msdos"), QStringLiteral("/dev/sdc")},      // a whole removable disk
        {base + QStringLiteral("/gone"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")},       // not there: not ready
        {QStringLiteral("/media/u/IPOD"), QStringLiteral("vfat"), QStringLiteral("/dev/sdz1")},      // removable by place
        {QStringLiteral("/run/media/u/X"), QStringLiteral("fuse.fusefat"), QStringLiteral("img")},
        {QStringLiteral("/mediafiles"), QStringLiteral("ext4"), QStringLiteral("/dev/sda3")},        // not below /media
        {QStringLiteral("/mnt/share"), QStringLiteral("cifs"), QStringLiteral("//pc/ipod")},
        {base + QStringLiteral("/ipod"), QStringLiteral("fuse.fusefat"), QStringLiteral("fusefat")}, // no device
    };
    // The fake sysBlock folder is read in place of the real one.
    const QList<DriveInfo> drives = platform::listDrives(mounts, sysBlock);

    const struct {
        QString path;
        DriveType type;
        bool ready;
        // The proc, cgroup2 and tmpfs mounts are absent, so the twelve mounts become nine drives,
        // in mount table order. vfat, msdos and fuse.fusefat are all reported as FAT32.
        const char *fileSystem;
    } expected[] = {
        {QStringLiteral("/"), DriveType::Fixed, true, "ext4"},
        {base + QStringLiteral("/ipod"), DriveType::Removable, true, "FAT32"},
        {base + QStringLiteral("/stick"), DriveType::Removable, true, "FAT32"},
        {base + QStringLiteral("/gone"), DriveType::Removable, false, "FAT32"},
        {QStringLiteral("/media/u/IPOD"), DriveType::Removable, false, "FAT32"},
        {QStringLiteral("/run/media/u/X"), DriveType::Removable, false, "FAT32"},
        {QStringLiteral("/mediafiles"), DriveType::Fixed, false, "ext4"},
        {QStringLiteral("/mnt/share"), DriveType::Network, false, "cifs"},
        {base + QStringLiteral("/ipod"), DriveType::Unknown, true, "FAT32"},
    };
    // ASSERT here keeps the loop below from indexing past the expected array.
    ASSERT_EQ(drives.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < drives.size(); ++i) {
        const auto &e = expected[i];
        EXPECT_EQ(drives[i].path, e.path) << i;
        EXPECT_EQ(drives[i].type, e.type) << drives[i].path.toStdString();
        EXPECT_EQ(drives[i].ready, e.ready) << drives[i].path.toStdString();
        EXPECT_EQ(drives[i].fileSystem, QString::fromUtf8(e.fileSystem)) << drives[i].path.toStdString();
        // A drive that is not ready reports a total size of 0.
        if (!e.ready) {
            EXPECT_EQ(drives[i].totalSize, 0) << drives[i].path.toStdString();
        }
    }
    // Only the entry for "/" is a real mount, so it has a size.
    EXPECT_GT(drives[0].totalSize, 0);  // the real / answers statvfs
}

TEST(Drives, TotalAndFreeSpace)
{
    QTemporaryDir dir;
    // Both sizes are read for the temporary folder, which exists.
    const qint64 total = platform::totalSizeOf(dir.path());
    const qint64 free = platform::freeSpaceOf(dir.path());
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);
    // Free space can never exceed the total size.
    EXPECT_LE(free, total);
    try {
        // A missing folder must throw PathNotFound and name the folder.
        platform::freeSpaceOf(dir.filePath(QStringLiteral("missing/folder")));
        ADD_FAILURE() << "no failure for a missing folder";
    } catch (const platform::RuntimeFailure &failure) {
        EXPECT_EQ(failure.number(), platform::ErrorNumber::PathNotFound);
        EXPECT_TRUE(failure.description().contains(QStringLiteral("missing/folder")));
    }
    // totalSizeOf throws for a missing folder as well.
    EXPECT_THROW(platform::totalSizeOf(dir.filePath(QStringLiteral("missing"))), platform::RuntimeFailure);
}

}  // namespace
