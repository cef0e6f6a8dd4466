/*
 * Implements the frame around an update. In begin(), the order of steps matters: the lock is taken
 * before anything on disk is touched, an interrupted unit is finished before the database is read,
 * and leftovers are removed only once the read has matched. m_running records whether this session
 * set the database's m_updating flag. end(), reached from the destructor and from callers,
 * therefore clears only a flag this session set, and it can run more than once.
 */
#include "database/updatesession.h"

#include "database/clsITunesDB.h"
#include "database/databasetransaction.h"
#include "database/leftovers.h"
#include "platform/binaryfile.h"
#include "platform/blockdigest.h"
#include "platform/runtimefailure.h"

UpdateSession::UpdateSession(clsITunesDB &db) : m_db(db) {}

UpdateSession::~UpdateSession() { end(); }

UpdateSession::Outcome UpdateSession::begin()
{
    // Checked before the lock, so a nested session touches no file.
    if (m_db.m_updating)
        return Outcome::Nested;
    QString lockFile;
    // lockPath() can throw, and that is reported as LockFailed, the same as a lock file that
    // cannot be made.
    try {
        lockFile = m_db.lockPath();
    } catch (const platform::RuntimeFailure &) {
        return Outcome::LockFailed;
    }
    switch (m_lock.acquire(lockFile, platform::updateLockWaitMs())) {
    case platform::FileLock::Outcome::Busy: return Outcome::Busy;
    case platform::FileLock::Outcome::Failed: return Outcome::LockFailed;
    case platform::FileLock::Outcome::Acquired: break;
    }
    // A failure to finish or roll back an interrupted unit is ignored here; the read that follows
    // decides whether the update goes on.
    try {
        DatabaseTransaction::finishInterruptedUnit(m_db.databasePath(), m_lock.leftByKilledHolder());
    } catch (const platform::RuntimeFailure &) {
    }
    if (!readVerified()) {
        // The lock is let go at once, and m_running stays false, so the later end() leaves
        // m_updating as it was.
        m_lock.release();
        return Outcome::Changed;
    }
    m_running = true;
    m_db.m_updating = true;
    removeLeftovers(m_db, m_lock.leftByKilledHolder());
    m_lock.clearFoundJournal();
    return Outcome::Ready;
}

UpdateResult UpdateSession::refusalFor(Outcome outcome) const
{
    UpdateResult result = refusal(outcome, m_lock.errorString());
    // Changed points at the database file, and Busy and LockFailed at the lock file; Nested
    // carries no file.
    if (outcome == Outcome::Changed || outcome == Outcome::Busy || outcome == Outcome::LockFailed)
        result.file = outcome == Outcome::Changed ? m_db.databasePath() : m_db.lockPath();
    return result;
}

UpdateResult UpdateSession::refusal(Outcome outcome, const QString &detail)
{
    switch (outcome) {
    case Outcome::Ready: return UpdateResult::success();
    case Outcome::Nested:
        return UpdateResult::failure(UpdateStep::UpdateInProgress, MessageKind::Information,
                                     QStringLiteral("Tarvex is already updating the iPod's database. Nothing was changed; "
                                                    "please try again when the update in progress has finished."));
    case Outcome::Busy:
        return UpdateResult::failure(UpdateStep::LockedByAnother, MessageKind::Information,
                                     QStringLiteral("Another program is updating the iPod's database. Tarvex has changed "
                                                    "nothing; please try again when that program has finished."));
    case Outcome::LockFailed:
        return UpdateResult::failure(
            UpdateStep::LockedByAnother, MessageKind::Error,
            QStringLiteral("Tarvex cannot update the iPod's database: its lock file cannot be made%1. Nothing was changed.")
                .arg(detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
    case Outcome::Changed:
        return UpdateResult::failure(UpdateStep::DatabaseChanged, MessageKind::Information,
                                     QStringLiteral("The iPod's database seems to have been modified since Tarvex was "
                                                    "opened.  Make sure all iPod programs are closed (especially iTunes) "
                                                    "and press F5 to read it again."));
    }
    // Reached only for a value outside the enumeration, since every enumerator returns inside the
    // switch.
    return UpdateResult::success();
}

bool UpdateSession::readVerified()
{
    m_bytes.clear();
    try {
        const QString path = m_db.databasePath();
        m_identity = platform::identityOf(path);
        // The cheap checks come first: a missing file, a length other than the one parsed, or a
        // non-positive m_mhltListEndOffset refuses without reading the file.
        if (!m_identity.exists || m_identity.size != m_db.m_dbFileLength || m_db.m_mhltListEndOffset <= 0)
            return false;
        {
            platform::BinaryFile file(path, platform::BinaryFile::Mode::Read);
            m_bytes = file.read(0, file.length());
        }
        m_digest = platform::digestOfBytes(m_bytes);
        // The same file before and after the read (a write while it was read changes its times).
        // A database read for viewing only has no digest to compare: it is never updated.
        if (m_bytes.size() != m_db.m_dbFileLength || !m_db.m_dbDigest || m_digest != *m_db.m_dbDigest
            || !(platform::identityOf(path) == m_identity)) {
            // m_bytes is emptied on every refusal, so verifiedBytes() never hands out bytes that
            // failed a check.
            m_bytes.clear();
            return false;
        }
        return true;
    } catch (const platform::RuntimeFailure &) {
        m_bytes.clear();
        return false;
    }
}

QString UpdateSession::databasePath() const { return m_db.databasePath(); }

QString UpdateSession::backupPath() const { return m_db.backupPath(); }

void UpdateSession::journalSongFiles(const QStringList &ipodPaths)
{
    m_songJournal = songFileJournal(ipodPaths);
    recordJournal();
}

void UpdateSession::journalUnit(const QByteArray &unit)
{
    m_unitJournal = unit;
    recordJournal();
}

void UpdateSession::recordJournal()
{
    // The song part is always written first, as an empty song journal when none was recorded, and
    // the unit part follows it.
    m_lock.record((m_songJournal.isEmpty() ? songFileJournal({}) : m_songJournal) + m_unitJournal);
}

void UpdateSession::end()
{
    // Only a session whose begin() returned Ready clears m_updating.
    if (m_running) {
        m_db.m_updating = false;
        m_running = false;
    }
    m_lock.release();
    // The verified bytes are dropped along with the lock.
    m_bytes.clear();
}
