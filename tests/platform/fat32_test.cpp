// The platform layer on a real FAT32 file system, mounted with fusefat as an iPod would be.
#include "platform/binaryfile.h"
#include "platform/drives.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/ipodroot.h"
#include "platform/mounts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

bool isMounted(const QString &mountPoint)
{
    const auto mount = platform::mountHolding(mountPoint, platform::readMountTable());
    return mount && mount->mountPoint == mountPoint;
}

// A 64 MB FAT32 image mounted with fusefat in the foreground, so that the process is ours to
// stop. Unmounted (and the process ended) when the object goes, also after a failed assertion.
class Fat32Mount {
public:
    Fat32Mount()
    {
        m_mountPoint = QFileInfo(m_dir.path()).canonicalFilePath() + QStringLiteral("/mnt");
        m_image = m_dir.filePath(QStringLiteral("fat.img"));
    }

    ~Fat32Mount()
    {
        if (m_fuse.state() == QProcess::NotRunning)
            return;
        QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint});
        if (!m_fuse.waitForFinished(5000)) {
            m_fuse.terminate();  // our own child: fusefat unmounts on SIGTERM
            if (!m_fuse.waitForFinished(3000))
                m_fuse.kill();
            m_fuse.waitForFinished(2000);
            if (isMounted(m_mountPoint))
                QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
        }
    }

    // Empty on success, else why it could not be mounted.
    QString mount()
    {
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(64 << 20))
            return QStringLiteral("cannot create the image");
        image.close();
        if (!QDir().mkpath(m_mountPoint))
            return QStringLiteral("cannot create the mount point");
        QProcess mkfs;
        mkfs.start(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"),
                                                 QStringLiteral("IPOD"), m_image});
        if (!mkfs.waitForFinished(30000) || mkfs.exitCode() != 0)
            return QStringLiteral("mkfs.vfat failed: ") + QString::fromLocal8Bit(mkfs.readAllStandardError());

        m_fuse.setProcessChannelMode(QProcess::MergedChannels);
        // Should this test die without its destructor, fusefat is told to end (and unmount) too.
        m_fuse.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_fuse.start(QStringLiteral("fusefat"), {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+"), m_image,
                                                 m_mountPoint});
        if (!m_fuse.waitForStarted(5000))
            return QStringLiteral("fusefat did not start");
        const QDeadlineTimer deadline(10000);
        while (!isMounted(m_mountPoint)) {
            if (m_fuse.state() == QProcess::NotRunning)
                return QStringLiteral("fusefat ended: ") + QString::fromLocal8Bit(m_fuse.readAll());
            if (deadline.hasExpired())
                return QStringLiteral("the mount did not appear");
            QThread::msleep(20);
        }
        return {};
    }

    QString mountPoint() const { return m_mountPoint; }

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_image;
    QProcess m_fuse;
};

// Present tools but no /dev/fuse (a container without it) is a skip that says so; anything else
// that keeps the mount from working is a failure.
#define MOUNT_OR_SKIP(fat)                                                                                  \
    do {                                                                                                    \
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))                                                \
            GTEST_SKIP() << "no /dev/fuse here: the FAT32 tests cannot run";                                \
        if (QStandardPaths::findExecutable(QStringLiteral("fusefat")).isEmpty())                            \
            GTEST_SKIP() << "fusefat is not installed: the FAT32 tests cannot run";                         \
        const QString why = (fat).mount();                                                                  \
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();                                                    \
    } while (false)

TEST(Fat32, IPodPathsAndTheDriveListOnARealFat32)
{
    Fat32Mount fat;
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
    Fat32Mount fat;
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
