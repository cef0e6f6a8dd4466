#pragma once

#include <QString>

namespace platform {

// An exclusive lock held through a lock file (flock(2) on an open file description, so it keeps
// out other processes and other objects of this process alike). The lock file exists only while a
// holder has it: the holder removes it on release, and a file left by a killed holder is taken
// over by the next one, since the kernel dropped the dead holder's lock.
class FileLock {
public:
    enum class Outcome { Acquired, Busy, Failed };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Tries for at most `waitMs` milliseconds. Failed: the lock file cannot be made or opened
    // (errorString() says why).
    Outcome acquire(const QString &lockPath, int waitMs);
    bool held() const { return m_fd >= 0; }

    // The lock file doubles as a journal: a holder records what it is about to do, and since the
    // file goes when the lock is released, what the next holder finds in it (read at acquire, at
    // most kMostJournal bytes) was left by a holder that was killed on the way.
    QByteArray leftByKilledHolder() const { return m_found; }
    // Replaces the journal (appends, when it goes on from the one recorded) and flushes it. Throws
    // RuntimeFailure.
    void record(const QByteArray &journal);
    // Empties the journal found, once whatever it told of has been dealt with. Until then a
    // release leaves the file (and the journal) for the next holder.
    void clearFoundJournal();
    static constexpr qint64 kMostJournal = 4 << 20;
    // The journal recorded stays in the file at release, for the next holder.
    void keepOnRelease() { m_keep = true; }
    QString errorString() const { return m_error; }
    void release();

    // Takes the lock of an open file without waiting (for files that mark themselves as in use).
    static bool tryLockOpenFile(int fd);

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
    QByteArray m_found;
    bool m_recorded = false;
    bool m_keep = false;
    QByteArray m_journal;  // as recorded
};

// How long an update waits for another one to finish before it gives up; tests shorten it.
int updateLockWaitMs();
void setUpdateLockWaitMs(int ms);

}  // namespace platform
