#include "database/databasetransaction.h"

#include "database/clsITunesDB.h"
#include "database/databasereader.h"
#include "platform/filelock.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTemporaryPrefix = QStringLiteral("tarvex-itunesdb-");

bool readsAsDatabase(const QString &path)
{
    try {
        clsITunesDB scratch(QDir::rootPath());
        platform::BinaryFile file(path, platform::BinaryFile::Mode::Read);
        DatabaseReader(scratch, file).read();
        // A file cut short still reads when it ends between chunks: its header names its length.
        return file.length() >= 12 && file.readU32(8) == static_cast<quint32>(file.length());
    } catch (const platform::RuntimeFailure &) {
        return false;
    }
}

}  // namespace

DatabaseTransaction::DatabaseTransaction(const QString &databasePath, const QString &backupPath)
    : m_databasePath(databasePath),
      m_backupPath(backupPath),
      m_stagedPath(databasePath + kStagedSuffix),
      m_asidePath(backupPath + kAsideSuffix),
      m_temporary(QDir::tempPath() + QLatin1Char('/') + kTemporaryPrefix + QStringLiteral("XXXXXX"))
{
    platform::checkFault(platform::FileOp::Open, m_temporary.fileTemplate());
    if (!m_temporary.open())
        throw platform::RuntimeFailure(platform::ErrorNumber::PathFileAccess,
                                       QStringLiteral("Cannot create a temporary file in %1: %2")
                                           .arg(QDir::tempPath(), m_temporary.errorString()),
                                       QDir::tempPath());
    // Held for the file's life, so that the clean-up of killed updates' files passes it by.
    platform::FileLock::tryLockOpenFile(m_temporary.handle());
    m_newDatabase = std::make_unique<platform::BinaryFile>(m_temporary.fileName(), platform::BinaryFile::Mode::Create);
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (!m_committed)
        rollBack();
}

void DatabaseTransaction::commit()
{
    // The file on the computer is only read back (from the system's cache): the copy on the iPod
    // is the one flushed to the disk.
    m_newDatabase->close();
    platform::copyFile(m_temporary.fileName(), m_stagedPath);

    // The old backup steps aside until the new database is in place, so that a swap that fails on
    // the way leaves both the database and the backup as they were.
    const bool hadBackup = platform::fileExists(m_backupPath);
    if (hadBackup)
        platform::renameFile(m_backupPath, m_asidePath);
    try {
        platform::renameFile(m_databasePath, m_backupPath);
        try {
            platform::renameFile(m_stagedPath, m_databasePath);
        } catch (const platform::RuntimeFailure &) {
            platform::renameFileQuietly(m_backupPath, m_databasePath);
            throw;
        }
    } catch (const platform::RuntimeFailure &) {
        if (hadBackup)
            platform::renameFileQuietly(m_asidePath, m_backupPath);
        throw;
    }
    m_committed = true;
    // A side file that cannot go now is replaced by the next update's.
    if (hadBackup)
        platform::removeFileQuietly(m_asidePath);
}

void DatabaseTransaction::finishInterruptedSwap(const QString &databasePath, const QString &stagedPath,
                                                const QString &backupPath, const QString &lockPath)
{
    if (!platform::fileExists(stagedPath))
        return;
    platform::FileLock lock;
    if (lock.acquire(lockPath, platform::updateLockWaitMs()) != platform::FileLock::Outcome::Acquired)
        return;  // an update is running (it owns the staged file), or the iPod cannot be written to
    if (!platform::fileExists(stagedPath))
        return;
    if (platform::fileExists(databasePath)) {
        platform::removeFileQuietly(stagedPath);  // an update cut off before its swap: the database stands
        return;
    }
    // The staged file only has its name once it is complete and flushed (copyFile renames it into
    // place), yet it is put in place only when it also reads as a complete database.
    if (readsAsDatabase(stagedPath)) {
        platform::renameFile(stagedPath, databasePath);
        return;
    }
    platform::removeFileQuietly(stagedPath);
    if (platform::fileExists(backupPath))
        platform::renameFile(backupPath, databasePath);
}

void DatabaseTransaction::removeAbandonedTemporaryFiles()
{
    const QDir folder(QDir::tempPath());
    const QStringList names = folder.entryList({kTemporaryPrefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        // Only our own regular files; one that a live update holds stays.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && platform::FileLock::tryLockOpenFile(fd))
            ::unlink(QFile::encodeName(path).constData());
        ::close(fd);
    }
}

void DatabaseTransaction::rollBack()
{
    if (m_newDatabase)
        m_newDatabase->close();
    platform::removeFileQuietly(m_stagedPath);
    for (const QString &path : std::as_const(m_copiedFiles))
        platform::removeFileQuietly(path);
}
