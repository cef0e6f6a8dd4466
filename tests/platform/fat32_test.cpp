// The platform layer on a real FAT32 file system, mounted with fusefat as an iPod would be.
#include "platform/binaryfile.h"
#include "platform/drives.h"
#include "platform/filecopy.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/ipodroot.h"
#include "platform/mounts.h"
#include "tests/support/fat32volume.h"

#include <gtest/gtest.h>

namespace {

// Present tools but no /dev/fuse (a container without it) is a skip that says so; anything else
// that keeps the mount from working is a failure.
#define MOUNT_OR_SKIP(fat)                                                                                  \
    do {                                                                                                    \
        const QString unavailable = testutil::Fat32Volume::unavailableReason();                             \
        if (!unavailable.isEmpty())                                                                         \
            GTEST_SKIP() << unavailable.toStdString() << ": the FAT32 tests cannot run";                    \
        const QString why = (fat).create();                                                                 \
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();                                                    \
    } while (false)

TEST(Fat32, IPodPathsAndTheDriveListOnARealFat32)
{
    testutil::Fat32Volume fat;
    MOUNT_OR_SKIP(fat);
    const QString root = fat.mountPoint();
    platform::makeFolder(root + QStringLiteral("/iPod_Control"));
    platform::makeFolder(root + QStringLiteral("/iPod_Control/iTunes"));
    platform::makeFolder(root + QStringLiteral("/Tarvex"));

    // The folders are found in the case they were made, whatever case the database uses.
    EXPECT_EQ(platform::resolveIPodPath(root, QStringLiteral("IPOD_CONTROL\\ITUNES")),
              root + QStringLiteral("/iPod_Control/iTunes"));
    EXPECT_EQ(platform::resolveIPodPath(root, QStringLiteral(":ipod_control:itunes:iTunesDB")),
              root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"));

    const QList<platform::MountEntry> mounts = platform::readMountTable();
    EXPECT_EQ(platform::findIPodRoot(root + QStringLiteral("/Tarvex"), mounts), root);
    EXPECT_FALSE(platform::isOnNetworkShare(root, mounts));

    bool listed = false;
    for (const platform::DriveInfo &drive : platform::listDrives(mounts)) {
        if (drive.path != root)
            continue;
        listed = true;
        EXPECT_EQ(drive.fileSystem, QStringLiteral("FAT32"));
        EXPECT_TRUE(drive.ready);
    }
    EXPECT_TRUE(listed) << "the fusefat mount is not in the drive list";
}

TEST(Fat32, FilesAreWrittenCopiedAndReplacedOnFat32)
{
    testutil::Fat32Volume fat;
    MOUNT_OR_SKIP(fat);
    const QString itunes = fat.mountPoint() + QStringLiteral("/iPod_Control/iTunes");
    platform::makeFolder(fat.mountPoint() + QStringLiteral("/iPod_Control"));
    platform::makeFolder(itunes);
    {
        platform::BinaryFile db(itunes + QStringLiteral("/itunes_new"), platform::BinaryFile::Mode::Create);
        db.append("mhbd");
        db.writeU32(4, 0x68);
        db.sync();
    }
    // The database swap: the old one is kept as the backup, the new one renamed over it.
    platform::copyFile(itunes + QStringLiteral("/itunes_new"), itunes + QStringLiteral("/iTunesDB"));
    platform::copyFile(itunes + QStringLiteral("/iTunesDB"), itunes + QStringLiteral("/iTunesDB.txBackup"));
    {
        platform::BinaryFile db(itunes + QStringLiteral("/itunes_new"), platform::BinaryFile::Mode::ReadWrite);
        db.writeU32(4, 0x70);
    }
    platform::renameFile(itunes + QStringLiteral("/itunes_new"), itunes + QStringLiteral("/iTunesDB"));

    platform::BinaryFile db(itunes + QStringLiteral("/ITUNESDB"), platform::BinaryFile::Mode::Read);
    EXPECT_TRUE(db.hasTagAt(0, "mhbd"));
    EXPECT_EQ(db.readU32(4), 0x70u);
    platform::BinaryFile backup(itunes + QStringLiteral("/iTunesDB.txBackup"), platform::BinaryFile::Mode::Read);
    EXPECT_EQ(backup.readU32(4), 0x68u);
    EXPECT_FALSE(platform::fileExists(itunes + QStringLiteral("/itunes_new")));

    platform::removeFile(itunes + QStringLiteral("/iTunesDB.txBackup"));
    EXPECT_FALSE(platform::fileExists(itunes + QStringLiteral("/iTunesDB.txBackup")));
}

}  // namespace
