#include "platform/filelock.h"

#include "platform/systemerror.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kDefaultUpdateLockWaitMs = 5000;
constexpr int kPollMs = 20;
int g_updateLockWaitMs = kDefaultUpdateLockWaitMs;

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

int updateLockWaitMs() { return g_updateLockWaitMs; }

void setUpdateLockWaitMs(int ms) { g_updateLockWaitMs = ms < 0 ? kDefaultUpdateLockWaitMs : ms; }

bool FileLock::tryLockOpenFile(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

FileLock::Outcome FileLock::acquire(const QString &lockPath, int waitMs)
{
    release();
    m_error.clear();
    const QByteArray name = QFile::encodeName(lockPath);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) {
            m_error = systemText(errno);
            return Outcome::Failed;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            m_error = QStringLiteral("%1 is not a regular file").arg(lockPath);
            return Outcome::Failed;
        }
        bool locked = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_error = systemText(errno);
                ::close(fd);
                return Outcome::Failed;
            }
            if (waited.elapsed() >= waitMs)
                break;
            QThread::msleep(kPollMs);
        }
        if (!locked) {
            ::close(fd);
            return Outcome::Busy;
        }
        // The holder before us may have removed the file between our open and our lock: then our
        // lock is on a file nobody else will ever open, and we start again on the one at the path.
        struct stat current {};
        if (::stat(name.constData(), &current) == 0 && current.st_dev == opened.st_dev && current.st_ino == opened.st_ino) {
            m_fd = fd;
            m_path = lockPath;
            m_found.clear();
            if (current.st_size > 0) {
                m_found.resize(static_cast<qsizetype>(std::min<qint64>(current.st_size, kMostJournal)));
                const ssize_t got = ::pread(fd, m_found.data(), static_cast<size_t>(m_found.size()), 0);
                m_found.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
            }
            return Outcome::Acquired;
        }
        ::close(fd);
    }
}

void FileLock::record(const QByteArray &journal)
{
    if (m_fd < 0)
        return;
    // A journal that goes on from the one recorded is appended: the file is not cut and grown again
    // (which some FAT drivers handle badly).
    const bool appending = m_recorded && journal.startsWith(m_journal);
    const qsizetype from = appending ? m_journal.size() : 0;
    const qsizetype count = journal.size() - from;
    if ((!appending && ::ftruncate(m_fd, 0) != 0)
        || ::pwrite(m_fd, journal.constData() + from, static_cast<size_t>(count), from) != static_cast<ssize_t>(count)
        || ::fsync(m_fd) != 0)
        throw failureFromErrno(errno, QStringLiteral("cannot write"), m_path);
    m_recorded = true;
    m_journal = journal;
}

void FileLock::clearFoundJournal()
{
    if (m_fd >= 0 && !m_found.isEmpty() && ::ftruncate(m_fd, 0) == 0)
        m_found.clear();
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that whoever opens the path next gets a fresh file; kept when it
    // holds a killed holder's journal that nobody dealt with yet.
    if (!m_keep && (m_found.isEmpty() || m_recorded))
        ::unlink(QFile::encodeName(m_path).constData());
    m_recorded = false;
    m_keep = false;
    m_journal.clear();
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace platform
