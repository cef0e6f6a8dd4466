/*
 * Gives tests a real FAT32 file system on Linux: a 64 MB image formatted with mkfs.vfat and served
 * by a fusefat process that this object starts and stops itself. create() makes and formats the
 * image, then calls mount(); mount() starts fusefat and waits until the mount table lists the
 * mount point; unmount() detaches it and ends the process; check() unmounts before running
 * fsck.fat so that every write has reached the image. The QProcess in m_fusefat is the shared
 * state: whether it runs decides whether mount() refuses and whether unmount() has anything to do.
 */
#include "tests/support/fat32volume.h"

#include "platform/mounts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace testutil {

namespace {

// 64 << 20 is 67,108,864 bytes, the size the image file is resized to.
constexpr qint64 kImageSize = 64 << 20;

// Requires an entry whose mount point is exactly this path, so the file system that merely holds
// the empty folder before fusefat mounts does not count.
bool isFusefatMount(const QString &mountPoint)
{
    const auto mount = platform::mountHolding(mountPoint, platform::readMountTable());
    return mount && mount->mountPoint == mountPoint && mount->fsType == QLatin1String("fuse.fusefat");
}

// Only the last 2000 bytes, enough to show why fusefat quit; empty if the log cannot be opened.
QByteArray readTail(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(std::max<qint64>(0, file.size() - 2000));
    return file.readAll();
}

}  // namespace

Fat32Volume::Fat32Volume()
{
    // The mount table names canonical paths; the temporary folder may lie behind a symbolic link.
    const QString base = QFileInfo(m_dir.path()).canonicalFilePath();
    m_mountPoint = base + QStringLiteral("/mnt");
    m_image = base + QStringLiteral("/fat.img");
}

Fat32Volume::~Fat32Volume() { unmount(); }

QString Fat32Volume::unavailableReason()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("no usable /dev/fuse here");
    for (const char *tool : {"fusefat", "fusermount", "mkfs.vfat"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
            && QStandardPaths::findExecutable(QString::fromLatin1(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                   .isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    }
    return {};
}

QString Fat32Volume::create()
{
    if (!m_dir.isValid())
        return QStringLiteral("cannot create a temporary folder");
    QFile image(m_image);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(kImageSize))
        return QStringLiteral("cannot create the image");
    image.close();
    // The image is sized first so that mkfs.vfat formats the whole 64 MB.
    if (!QDir().mkpath(m_mountPoint))
        return QStringLiteral("cannot create the mount point");
    QProcess mkfs;
    mkfs.setProcessChannelMode(QProcess::MergedChannels);
    mkfs.start(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"),
                                             QStringLiteral("IPOD"), m_image});
    if (!mkfs.waitForFinished(30000) || mkfs.exitStatus() != QProcess::NormalExit || mkfs.exitCode() != 0)
        return QStringLiteral("mkfs.vfat failed: ") + QString::fromLocal8Bit(mkfs.readAll());
    return mount(true);
}

QString Fat32Volume::mount(bool writable)
{
    // A second fusefat on the same image and mount point is refused.
    if (m_fusefat.state() != QProcess::NotRunning)
        return QStringLiteral("already mounted");
    // fusefat talks a lot; into a pipe nobody reads it would block, and every file access with it.
    const QString log = QFileInfo(m_image).absolutePath() + QStringLiteral("/fusefat.log");
    // Standard output truncates the log and standard error appends to it, so both land in one
    // file.
    m_fusefat.setStandardOutputFile(log);
    m_fusefat.setStandardErrorFile(log, QIODevice::Append);
    // Should the test die without its destructor, fusefat is told to end (and unmount) too.
    m_fusefat.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_fusefat.start(QStringLiteral("fusefat"), {QStringLiteral("-f"), QStringLiteral("-o"),
                                                writable ? QStringLiteral("rw+") : QStringLiteral("ro"), m_image,
                                                m_mountPoint});
    if (!m_fusefat.waitForStarted(5000))
        return QStringLiteral("fusefat did not start: ") + m_fusefat.errorString();
    const QDeadlineTimer deadline(10000);
    // Polls every 20 ms for up to 10 s; a process that ends meanwhile returns its log's tail
    // instead of waiting out the deadline.
    while (!isFusefatMount(m_mountPoint)) {
        if (m_fusefat.state() == QProcess::NotRunning)
            return QStringLiteral("fusefat ended without mounting: ") + QString::fromLocal8Bit(readTail(log));
        if (deadline.hasExpired())
            return QStringLiteral("the mount did not appear");
        QThread::msleep(20);
    }
    return {};
}

void Fat32Volume::unmount()
{
    // Returns at once when nothing runs, so check() followed by the destructor unmounts only once.
    if (m_fusefat.state() == QProcess::NotRunning)
        return;
    // In the foreground fusefat exits after this; the steps below run only if it is still alive 5
    // s later.
    QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint});
    if (!m_fusefat.waitForFinished(5000)) {
        m_fusefat.terminate();  // our own child: fusefat unmounts on SIGTERM
        if (!m_fusefat.waitForFinished(3000))
            m_fusefat.kill();
        m_fusefat.waitForFinished(2000);
        // A lazy unmount (-z) runs only if the mount table still lists the mount after the process
        // was stopped.
        if (isFusefatMount(m_mountPoint))
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
    }
}

QString Fat32Volume::check()
{
    // The unmount comes first so that fsck.fat reads the image with every write in it; -n keeps
    // fsck.fat from changing anything.
    unmount();
    QProcess fsck;
    fsck.setProcessChannelMode(QProcess::MergedChannels);
    fsck.start(QStringLiteral("fsck.fat"), {QStringLiteral("-n"), m_image});
    if (!fsck.waitForFinished(30000) || fsck.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("fsck.fat did not run");
    // A nonzero exit returns fsck.fat's merged output as the report.
    if (fsck.exitCode() != 0)
        return QString::fromLocal8Bit(fsck.readAll());
    return {};
}

}  // namespace testutil
