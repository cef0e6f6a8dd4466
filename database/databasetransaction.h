#pragma once

#include "platform/fileops.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class UpdateSession;

// One update of the iPod's database as a transaction. The new database is built in memory from the
// bytes the session verified; the files beside it that must change with it (the On-The-Go list,
// Play Counts) make one unit with it. commit() writes each new file complete and flushed beside the
// file it replaces, under a name that is created new (never through a link), notes the unit in the
// session's journal, looks at the files on disk one last time and swaps the database in with the
// very next system call; then the side files follow. So the iPod holds the old or the new database,
// never half of one, and never one built from bytes that were not verified. A kill between the
// database's swap and its side files' is completed (or, before the swap, rolled back) by the next
// start or update from the journal. An update that does not commit leaves no staged file and no song
// file it copied onto the iPod behind.
class DatabaseTransaction {
public:
    explicit DatabaseTransaction(UpdateSession &session);
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction &) = delete;
    DatabaseTransaction &operator=(const DatabaseTransaction &) = delete;

    // `path` (beside the database) is to hold `bytes` from the moment the new database is in place.
    // `readAs` is the file as it was read: if it is another file at the swap, nothing is installed.
    void replaceSideFile(const QString &path, const QByteArray &bytes, const platform::FileIdentity &readAs);
    // A song file this update copied onto the iPod: deleted again unless the update commits.
    void addCopiedFile(const QString &path) { m_copiedFiles.append(path); }

    enum class Outcome { Installed, Changed };
    // Puts `image`, the complete new database, in place with the side files; the previous database
    // becomes the backup. Changed: a file of the unit is not the one read any more, and nothing was
    // installed. Throws RuntimeFailure when a step before the swap fails (nothing installed then).
    // Installed may come with problems() of the steps after the swap.
    Outcome commit(const QByteArray &image);
    // What did not work out after the swap (one line each, with the file first in `firstFile`).
    const QStringList &problems() const { return m_problems; }
    QString firstProblemFile() const { return m_firstProblemFile; }

    // Deals with a new database that an update cut off left staged beside the database
    // (`stagedPath` = databasePath + kStagedSuffix), and with a unit of files whose swap was cut
    // off (from the journal found in the lock file). Done only under the update lock at `lockPath`:
    // while another update holds it, its files are its own and are left alone.
    static void finishInterruptedSwap(const QString &databasePath, const QString &stagedPath, const QString &backupPath,
                                      const QString &lockPath);
    // The part for a unit of files: when the database holds the new one named in `journal`, the
    // staged side files take their places; otherwise they are removed.
    static void finishInterruptedUnit(const QString &databasePath, const QByteArray &journal);
    // The journal's part for the unit: the new database's length and digest, the side files' names.
    static QByteArray unitJournal(qint64 length, quint64 digest, const QStringList &sideFileNames);
    static inline const QByteArray kUnitMark = "tarvex unit";

    static inline const QString kStagedSuffix = QStringLiteral(".tarvex-new");
    // The previous backup, set aside while the renames of a commit run: backupPath + kAsideSuffix.
    static inline const QString kAsideSuffix = QStringLiteral(".tarvex-old");

    // Temporary files of earlier versions' updates that were killed: each live one was kept locked,
    // so only those nobody holds any more are removed.
    static void removeAbandonedTemporaryFiles();

    // Nanoseconds from the end of the last look at the database on disk to the return of the rename
    // that swapped the new one in, in this process's last commit (0 before any).
    static qint64 lastCheckToSwapNs();

private:
    struct SideFile {
        QString path;
        QString staged;
        QByteArray bytes;
        platform::FileIdentity readAs;
    };
    void stage(const QString &staged, const QByteArray &bytes);
    bool unitUnchanged() const;
    bool swapDatabase();
    void keepOldAsBackup();
    void problem(const QString &line, const QString &file);
    void rollBack();

    UpdateSession &m_session;
    QString m_databasePath;
    QString m_backupPath;
    QString m_stagedPath;  // the new database beside the old one, before the swap
    QString m_asidePath;   // the old backup while the renames run
    QList<SideFile> m_sideFiles;
    QStringList m_stagedFiles;
    QStringList m_copiedFiles;
    QStringList m_problems;
    QString m_firstProblemFile;
    bool m_committed = false;
};
