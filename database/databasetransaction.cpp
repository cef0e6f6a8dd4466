#include "database/databasetransaction.h"

#include "platform/fileops.h"
#include "platform/runtimefailure.h"

#include <QDir>

DatabaseTransaction::DatabaseTransaction(const QString &databasePath, const QString &backupPath)
    : m_databasePath(databasePath),
      m_backupPath(backupPath),
      m_stagedPath(databasePath + QStringLiteral(".tarvex-new")),
      m_temporary(QDir::tempPath() + QStringLiteral("/tarvex-itunesdb-XXXXXX"))
{
    platform::checkFault(platform::FileOp::Open, m_temporary.fileTemplate());
    if (!m_temporary.open())
        throw platform::RuntimeFailure(platform::ErrorNumber::PathFileAccess,
                                       QStringLiteral("Cannot create a temporary file in %1: %2")
                                           .arg(QDir::tempPath(), m_temporary.errorString()));
    m_newDatabase = std::make_unique<platform::BinaryFile>(m_temporary.fileName(), platform::BinaryFile::Mode::Create);
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (!m_committed)
        rollBack();
}

void DatabaseTransaction::commit()
{
    m_newDatabase->sync();
    m_newDatabase->close();
    platform::copyFile(m_temporary.fileName(), m_stagedPath);

    if (platform::fileExists(m_backupPath))
        platform::removeFile(m_backupPath);
    platform::renameFile(m_databasePath, m_backupPath);
    try {
        platform::renameFile(m_stagedPath, m_databasePath);
    } catch (const platform::RuntimeFailure &) {
        // Put the old database back under its name before giving up.
        try {
            platform::renameFile(m_backupPath, m_databasePath);
        } catch (const platform::RuntimeFailure &) {
        }
        throw;
    }
    m_committed = true;
}

void DatabaseTransaction::rollBack()
{
    // Clean-up is best effort: a file that cannot be removed now is replaced by the next update.
    const auto removeQuietly = [](const QString &path) {
        try {
            platform::removeFile(path);
        } catch (const platform::RuntimeFailure &) {
        }
    };
    if (m_newDatabase)
        m_newDatabase->close();
    removeQuietly(m_stagedPath);
    for (const QString &path : std::as_const(m_copiedFiles))
        removeQuietly(path);
}
