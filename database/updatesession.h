#pragma once

#include "database/updateresult.h"
#include "platform/filelock.h"
#include "platform/fileops.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class clsITunesDB;

// The frame of every update of the iPod: one at a time, and only of the database as it was read.
// begin() refuses an update while this object runs one (a command started from a progress event),
// takes the lock file beside the database (waiting a short, bounded time for another program or
// object to finish), completes or rolls back a unit of files a killed update left, reads the
// database file whole and compares it with what was read (its length and digest), and removes what
// killed updates left behind. The bytes it read are the only ones an update builds from. The lock is
// held until end() or the session goes, so from the check to the last file operation; programs that
// do not know it are caught by the transaction's last look before its swap.
class UpdateSession {
public:
    enum class Outcome { Ready, Nested, Busy, LockFailed, Changed };

    explicit UpdateSession(clsITunesDB &db);
    ~UpdateSession();
    UpdateSession(const UpdateSession &) = delete;
    UpdateSession &operator=(const UpdateSession &) = delete;

    Outcome begin();
    // The refusal of an outcome other than Ready, for the front end to present; refusalFor() adds
    // why the lock file could not be made.
    UpdateResult refusalFor(Outcome outcome) const;
    static UpdateResult refusal(Outcome outcome, const QString &detail = {});

    // After a Ready begin(): the database file's bytes as verified, which file they came from, and
    // their digest.
    const QByteArray &verifiedBytes() const { return m_bytes; }
    const platform::FileIdentity &verifiedIdentity() const { return m_identity; }
    quint64 verifiedDigest() const { return m_digest; }
    QString databasePath() const;
    QString backupPath() const;

    // Records the song files this update is about to create or delete (iPod paths), so that the
    // next update removes those of them no song names if this one is killed. Throws RuntimeFailure.
    void journalSongFiles(const QStringList &ipodPaths);
    // Records the unit of files about to be swapped (DatabaseTransaction::unitJournal). Throws.
    void journalUnit(const QByteArray &unit);
    // The journal stays for the next start or update to finish what this one could not.
    void keepJournal() { m_lock.keepOnRelease(); }

    void end();

private:
    bool readVerified();
    void recordJournal();

    clsITunesDB &m_db;
    platform::FileLock m_lock;
    bool m_running = false;
    QByteArray m_bytes;
    platform::FileIdentity m_identity;
    quint64 m_digest = 0;
    QByteArray m_songJournal;
    QByteArray m_unitJournal;
};
