// Where the program finds the iPod: the nearest folder holding iPod_Control, from the program's
// folder up to the mount point it lies on; and whether it was started from a network share.
#include "platform/ipodroot.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::MountEntry;

namespace {

// base/disk      a mounted iPod: iPod_Control at its root, the program anywhere below
// base/demo      a demo iPod in an ordinary folder, IPOD_CONTROL in other letter case
// base/plain     a mounted drive without an iPod; base/plain/a holds a *file* named iPod_Control
// base/nested    holds iPod_Control, but base/nested/inner is a mount point of its own
// base/none      an ordinary folder, no iPod anywhere up to /
class IPodRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_base = QFileInfo(m_dir.path()).canonicalFilePath();
        QDir base(m_base);
        for (const char *folder : {"disk/iPod_Control/iTunes", "disk/Tarvex/tools", "demo/IPOD_CONTROL", "demo/sub/deeper",
                                   "plain/a/b", "nested/iPod_Control", "nested/inner/prog", "none/x"})
            ASSERT_TRUE(base.mkpath(QString::fromUtf8(folder)));
        testutil::writeFile(m_base + QStringLiteral("/plain/a/iPod_Control"), "not a folder");
        m_mounts = {
            {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
            {m_base + QStringLiteral("/disk"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")},
            {m_base + QStringLiteral("/plain"), QStringLiteral("ext4"), QStringLiteral("/dev/sdc1")},
            {m_base + QStringLiteral("/nested/inner"), QStringLiteral("ext4"), QStringLiteral("/dev/sdd1")},
        };
    }

    QString at(const char *relative) const
    {
        return *relative ? m_base + QLatin1Char('/') + QString::fromUtf8(relative) : m_base;
    }

    QTemporaryDir m_dir;
    QString m_base;
    QList<MountEntry> m_mounts;
};

TEST_F(IPodRootTest, FindsTheNearestIPodUpToTheMountPoint)
{
    const struct {
        const char *programFolder;
        const char *root;
    } cases[] = {
        {"disk", "disk"},                      // the program at the iPod's root
        {"disk/", "disk"},                     // a trailing slash changes nothing
        {"disk/Tarvex/tools", "disk"},         // anywhere below it
        {"disk/iPod_Control/iTunes", "disk"},  // even inside iPod_Control
        {"demo", "demo"},                      // a demo iPod in a folder, other letter case
        {"demo/sub/deeper", "demo"},
        {"plain/a/b", "plain"},                // no iPod: the mount point; a file named iPod_Control is not one
        {"nested/inner/prog", "nested/inner"},  // the search stops at the mount point
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::findIPodRoot(at(c.programFolder), m_mounts), at(c.root)) << c.programFolder;
}

TEST_F(IPodRootTest, OrdinaryFolderWithoutIPodGivesItsMountPoint)
{
    // base/none lies on the table's "/" entry.
    EXPECT_EQ(platform::findIPodRoot(at("none/x"), m_mounts), QStringLiteral("/"));
    // Without any table entry the search still ends at /.
    EXPECT_EQ(platform::findIPodRoot(at("none/x"), {}), QStringLiteral("/"));
    // In a chroot the table lists only the mounts inside it, none of them holding the program's
    // folder: the search goes up to the file system's root and still finds an iPod on the way.
    const QList<MountEntry> chroot = {{QStringLiteral("/proc"), QStringLiteral("proc"), QStringLiteral("proc")},
                                      {QStringLiteral("/dev"), QStringLiteral("devtmpfs"), QStringLiteral("udev")}};
    EXPECT_EQ(platform::findIPodRoot(at("none/x"), chroot), QStringLiteral("/"));
    EXPECT_EQ(platform::findIPodRoot(at("demo/sub/deeper"), chroot), at("demo"));
}

TEST_F(IPodRootTest, FollowsSymbolicLinksToTheRealFolder)
{
    // A link from an ordinary folder into the mounted iPod: the mount table names real paths.
    ASSERT_TRUE(QFile::link(at("disk/Tarvex"), at("none/link")));
    EXPECT_EQ(platform::findIPodRoot(at("none/link/tools"), m_mounts), at("disk"));
}

TEST(RunningFromShare, NetworkMountsFromAFakeTable)
{
    const QList<MountEntry> mounts{
        {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
        {QStringLiteral("/mnt/smb"), QStringLiteral("cifs"), QStringLiteral("//pc/ipod")},
        {QStringLiteral("/mnt/smb/local"), QStringLiteral("ext4"), QStringLiteral("/dev/sde1")},
        {QStringLiteral("/mnt/nfs"), QStringLiteral("nfs4"), QStringLiteral("pc:/ipod")},
        {QStringLiteral("/home/u/ssh ipod"), QStringLiteral("fuse.sshfs"), QStringLiteral("u@pc:/media/ipod")},
        {QStringLiteral("/media/u/IPOD"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")},
    };
    const struct {
        const char *folder;
        bool share;
    } cases[] = {
        {"/mnt/smb", true},
        {"/mnt/smb/a/b", true},            // anywhere inside the share
        {"/mnt/smb/local/Tarvex", false},  // a local drive mounted inside the share
        {"/mnt/smbx", false},
        {"/mnt/nfs/Tarvex", true},
        {"/home/u/ssh ipod/Tarvex", true},
        {"/media/u/IPOD", false},
        {"/media/u/IPOD/Tarvex", false},
        {"/home/u", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::isOnNetworkShare(QString::fromUtf8(c.folder), mounts), c.share) << c.folder;
}

TEST(RunningFromShare, ShareRootHoldsTheIPod)
{
    // A share of the iPod's drive: the program anywhere in it finds the share's root.
    QTemporaryDir dir;
    const QString share = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(share).mkpath(QStringLiteral("iPod_Control/iTunes")));
    ASSERT_TRUE(QDir(share).mkpath(QStringLiteral("apps/Tarvex")));
    const QList<MountEntry> mounts{{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
                                   {share, QStringLiteral("cifs"), QStringLiteral("//pc/ipod")}};
    EXPECT_EQ(platform::findIPodRoot(share + QStringLiteral("/apps/Tarvex"), mounts), share);
    EXPECT_TRUE(platform::isOnNetworkShare(share + QStringLiteral("/apps/Tarvex"), mounts));
}

}  // namespace
