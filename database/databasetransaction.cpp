#include "database/databasetransaction.h"

#include "platform/fileops.h"
#include "platform/runtimefailure.h"

#include <QDir>

namespace {

// Clean-up and putting things back are best effort: they run while another failure is reported,
// and a file that cannot be removed now is replaced by the next update.
void removeQuietly(const QString &path)
{
    try {
        platform::removeFile(path);
    } catch (const platform::RuntimeFailure &) {
    }
}

void renameQuietly(const QString &from, const QString &to)
{
    try {
        platform::renameFile(from, to);
    } catch (const platform::RuntimeFailure &) {
    }
}

}  // namespace

DatabaseTransaction::DatabaseTransaction(const QString &databasePath, const QString &backupPath)
    : m_databasePath(databasePath),
      m_backupPath(backupPath),
      m_stagedPath(databasePath + kStagedSuffix),
      m_asidePath(backupPath + QStringLiteral(".tarvex-old")),
      m_temporary(QDir::tempPath() + QStringLiteral("/tarvex-itunesdb-XXXXXX"))
{
    platform::checkFault(platform::FileOp::Open, m_temporary.fileTemplate());
    if (!m_temporary.open())
        throw platform::RuntimeFailure(platform::ErrorNumber::PathFileAccess,
                                       QStringLiteral("Cannot create a temporary file in %1: %2")
                                           .arg(QDir::tempPath(), m_temporary.errorString()),
                                       QDir::tempPath());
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
            renameQuietly(m_backupPath, m_databasePath);
            throw;
        }
    } catch (const platform::RuntimeFailure &) {
        if (hadBackup)
            renameQuietly(m_asidePath, m_backupPath);
        throw;
    }
    m_committed = true;
    // A side file that cannot go now is replaced by the next update's.
    if (hadBackup)
        removeQuietly(m_asidePath);
}

void DatabaseTransaction::finishInterruptedSwap(const QString &databasePath, const QString &stagedPath)
{
    // The staged file only ever has its name once it is complete and flushed (copyFile renames it
    // into place), so it is the new database.
    if (!platform::fileExists(databasePath) && platform::fileExists(stagedPath))
        platform::renameFile(stagedPath, databasePath);
}

void DatabaseTransaction::rollBack()
{
    if (m_newDatabase)
        m_newDatabase->close();
    removeQuietly(m_stagedPath);
    for (const QString &path : std::as_const(m_copiedFiles))
        removeQuietly(path);
}
