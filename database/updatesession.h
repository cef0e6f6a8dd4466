#pragma once

#include "database/updateresult.h"
#include "platform/filelock.h"

#include <QString>
#include <QStringList>

class clsITunesDB;

// The frame of every update of the iPod: one at a time, and only of the database as it was read.
// begin() refuses an update while this object runs one (a command started from a progress event),
// takes the lock file beside the database (waiting a short, bounded time for another program or
// object to finish), compares the file on disk with what was read, and removes what killed updates
// left behind. The lock is held until end() or the session goes, so from the check to the last
// file operation.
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

    // Records the song files this update is about to create or delete (iPod paths), so that the
    // next update removes those of them no song names if this one is killed. Throws RuntimeFailure.
    void journalSongFiles(const QStringList &ipodPaths);

    void end();

private:
    clsITunesDB &m_db;
    platform::FileLock m_lock;
    bool m_running = false;
};
