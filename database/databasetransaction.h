#pragma once

#include "platform/binaryfile.h"

#include <QStringList>
#include <QTemporaryFile>

#include <memory>

// One update of the iPod's database as a transaction. The new database is assembled in a private
// temporary file on the computer; commit() copies it, complete and flushed, beside the database
// on the iPod, and only then replaces the backup and renames within the iPod's folder. So the iPod
// always holds the old or the new database, never half of one. An update that does not commit
// (a failure, or the object simply going away) leaves no temporary file and no song file it
// copied onto the iPod behind.
class DatabaseTransaction {
public:
    // `databasePath` and `backupPath` are real paths on the iPod.
    DatabaseTransaction(const QString &databasePath, const QString &backupPath);
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction &) = delete;
    DatabaseTransaction &operator=(const DatabaseTransaction &) = delete;

    // The new database being assembled.
    platform::BinaryFile &newDatabase() { return *m_newDatabase; }

    // A song file this update copied onto the iPod: deleted again unless the update commits.
    void addCopiedFile(const QString &path) { m_copiedFiles.append(path); }

    // Puts the new database in place; the previous one becomes the backup. Throws RuntimeFailure.
    void commit();

    // Deals with a new database that an update cut off (a pulled cable, a crash, kill -9) left
    // staged beside the database (`stagedPath` = databasePath + kStagedSuffix). When the database
    // is missing (the cut came between the two renames) and the staged file reads as a complete
    // database, it takes the database's name; otherwise it is removed, and a missing database is
    // restored from the backup. Done only under the update lock at `lockPath`: while another
    // update holds it, the staged file is that update's and is left alone.
    static void finishInterruptedSwap(const QString &databasePath, const QString &stagedPath, const QString &backupPath,
                                      const QString &lockPath);
    static inline const QString kStagedSuffix = QStringLiteral(".tarvex-new");
    // The previous backup, set aside while the renames of a commit run: backupPath + kAsideSuffix.
    static inline const QString kAsideSuffix = QStringLiteral(".tarvex-old");

    // The temporary files of updates that were killed: each live update keeps its own locked, so
    // only those nobody holds any more are removed.
    static void removeAbandonedTemporaryFiles();

private:
    void rollBack();

    QString m_databasePath;
    QString m_backupPath;
    QString m_stagedPath;  // the new database beside the old one, before the renames
    QString m_asidePath;   // the old backup while the renames run
    QTemporaryFile m_temporary;
    std::unique_ptr<platform::BinaryFile> m_newDatabase;
    QStringList m_copiedFiles;
    bool m_committed = false;
};
