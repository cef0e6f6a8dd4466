// The mount table: parsing the kernel's format and finding the mount that holds a path.
#include "platform/mounts.h"
#include "tests/support/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::MountEntry;

namespace {

TEST(MountTable, ParsesMountinfoWithEscapesAndOptionalFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mountinfo"));
    // The mount point and source use the kernel's octal escapes: \040 is a space, \134 a backslash
    // and \011 a tab.
    testutil::writeFile(path,
                        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                        // optional fields (shared:, master:) come before the "-" separator
                        "45 27 8:17 / /media/user/My\\040iPod rw,nosuid shared:12 master:3 - vfat /dev/sdb1 rw,fmask=0022\n"
                        "46 27 0:40 / /mnt/back\\134slash\\011tab rw - fuse.fusefat /home/u/fat\\040img rw\n"
                        "this line is not a mount\n"
                        "47 27 0:41 / /mnt/short rw shared:1\n"  // no separator: skipped
                        "48 27 0:42 / /mnt/share rw - cifs //server/share rw,vers=3.0");  // no final newline
    const QList<MountEntry> mounts = platform::readMountTable(path);
    // Six lines are written and four entries are kept. The plain-text line and the one with no "-"
    // separator are dropped, and the last line counts even without a trailing newline.
    ASSERT_EQ(mounts.size(), 4);
    EXPECT_EQ(mounts[0].mountPoint, QStringLiteral("/"));
    EXPECT_EQ(mounts[0].fsType, QStringLiteral("ext4"));
    // The optional fields "shared:12 master:3" sit between the options and "-". They must not
    // shift the type or source, which are read after the separator.
    EXPECT_EQ(mounts[1].mountPoint, QStringLiteral("/media/user/My iPod"));
    EXPECT_EQ(mounts[1].fsType, QStringLiteral("vfat"));
    EXPECT_EQ(mounts[1].source, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(mounts[2].mountPoint, QStringLiteral("/mnt/back\\slash\ttab"));
    EXPECT_EQ(mounts[2].fsType, QStringLiteral("fuse.fusefat"));
    EXPECT_EQ(mounts[2].source, QStringLiteral("/home/u/fat img"));
    EXPECT_EQ(mounts[3].mountPoint, QStringLiteral("/mnt/share"));
    // The doubled slash of the network source is kept as written.
    EXPECT_EQ(mounts[3].source, QStringLiteral("//server/share"));
}

TEST(MountTable, UnreadableFileGivesEmptyList)
{
    // A file that cannot be opened yields an empty list, not an error.
    EXPECT_TRUE(platform::readMountTable(QStringLiteral("/nonexistent/mountinfo")).isEmpty());
}

TEST(MountTable, ReadsTheRunningSystemsTable)
{
    // /proc files report a size of 0; the root file system is always listed.
    const QList<MountEntry> mounts = platform::readMountTable();
    ASSERT_FALSE(mounts.isEmpty());
    // This is the boundary case where the path equals a mount point exactly.
    const auto root = platform::mountHolding(QStringLiteral("/"), mounts);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->mountPoint, QStringLiteral("/"));
}

TEST(MountTable, MountHoldingTakesTheLongestWholeComponentPrefix)
{
    // The two "/mnt" entries share a mount point, and their order in the list stands for mount
    // order.
    const QList<MountEntry> mounts{
        {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
        {QStringLiteral("/media/ipod"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")},
        {QStringLiteral("/media/ipod/inner"), QStringLiteral("ext4"), QStringLiteral("/dev/sdc1")},
        {QStringLiteral("/mnt"), QStringLiteral("ext4"), QStringLiteral("first")},
        {QStringLiteral("/mnt"), QStringLiteral("cifs"), QStringLiteral("second")},  // mounted over the first
    };
    // The expected source identifies which entry won, since the mount points alone cannot tell the
    // two "/mnt" mounts apart.
    const struct {
        const char *path;
        const char *source;
    } cases[] = {
        {"/", "/dev/sda1"},
        {"/home/user", "/dev/sda1"},
        {"/media/ipod", "/dev/sdb1"},
        {"/media/ipod/", "/dev/sdb1"},
        {"/media/ipod/Tarvex", "/dev/sdb1"},
        {"/media/ipod2/Tarvex", "/dev/sda1"},  // a longer name is not a subfolder
        {"/media/ipod/inner/x", "/dev/sdc1"},
        {"/media/ipod/innerx", "/dev/sdb1"},
        {"/media/ipod/../ipod/inner", "/dev/sdc1"},
        {"/mnt/x", "second"},  // the later mount hides the earlier one
    };
    // Matching works on whole components: "/media/ipod2" falls back to "/". A trailing slash still
    // matches, and ".." is resolved before matching, so "/media/ipod/../ipod/inner" lands on the
    // inner mount.
    for (const auto &c : cases) {
        const auto mount = platform::mountHolding(QString::fromUtf8(c.path), mounts);
        // Asserting first keeps the dereference below valid, and the path is streamed into the
        // failure message.
        ASSERT_TRUE(mount.has_value()) << c.path;
        EXPECT_EQ(mount->source, QString::fromUtf8(c.source)) << c.path;
    }
    // An empty table holds no mount for any path.
    EXPECT_FALSE(platform::mountHolding(QStringLiteral("/x"), {}).has_value());
}

TEST(MountTable, NetworkFileSystems)
{
    // Among fuse types, only the subtype decides: "fuse.sshfs" counts as network, while bare
    // "fuse" and "fuse.fusefat" do not.
    for (const char *type : {"cifs", "smb3", "smbfs", "nfs", "nfs4", "fuse.sshfs", "9p"})
        EXPECT_TRUE(platform::isNetworkFileSystem(QString::fromUtf8(type))) << type;
    for (const char *type : {"vfat", "fuse.fusefat", "ext4", "tmpfs", "", "fuse"})
        EXPECT_FALSE(platform::isNetworkFileSystem(QString::fromUtf8(type))) << type;
}

TEST(MountTable, FatFileSystems)
{
    for (const char *type : {"vfat", "msdos", "fuse.fusefat"})
        EXPECT_TRUE(platform::isFatFileSystem(QString::fromUtf8(type))) << type;
    // "exfat" is not treated as FAT, although "fuse.fusefat" is.
    for (const char *type : {"exfat", "ntfs", "fuse", "ext4", "", "cifs"})
        EXPECT_FALSE(platform::isFatFileSystem(QString::fromUtf8(type))) << type;
}

}  // namespace
