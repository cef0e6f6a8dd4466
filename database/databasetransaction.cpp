#include "database/databasetransaction.h"

#include "database/clsITunesDB.h"
#include "database/databasereader.h"
#include "database/updatesession.h"
#include "platform/binaryfile.h"
#include "platform/blockdigest.h"
#include "platform/filecopy.h"
#include "platform/filelock.h"
#include "platform/runtimefailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

const QString kTemporaryPrefix = QStringLiteral("tarvex-itunesdb-");
std::atomic<qint64> g_lastCheckToSwapNs{0};

// The staged database and the backup are written straight under a name created new (never through
// a link) and flushed; a failure removes what was written.
platform::CopyOptions newFile()
{
    platform::CopyOptions options;
    options.viaTemporary = false;
    return options;
}

qint64 monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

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

quint64 digestOfFile(const QString &path)
{
    platform::BinaryFile file(path, platform::BinaryFile::Mode::Read);
    return file.finishDigest();
}

// An entry this update is about to create: whatever a killed update (or anybody) left under that
// name is removed first, a link included, and never followed.
void clearName(const QString &path)
{
    if (platform::identityOf(path).exists)
        platform::removeFile(path);
}

}  // namespace

DatabaseTransaction::DatabaseTransaction(UpdateSession &session)
    : m_session(session),
      m_databasePath(session.databasePath()),
      m_backupPath(session.backupPath()),
      m_stagedPath(m_databasePath + kStagedSuffix),
      m_asidePath(m_backupPath + kAsideSuffix)
{
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (!m_committed)
        rollBack();
}

void DatabaseTransaction::replaceSideFile(const QString &path, const QByteArray &bytes, const platform::FileIdentity &readAs)
{
    m_sideFiles.append({path, path + kStagedSuffix, bytes, readAs});
}

void DatabaseTransaction::stage(const QString &staged, const QByteArray &bytes)
{
    clearName(staged);
    m_stagedFiles.append(staged);
    platform::writeFile(staged, bytes, newFile());
}

DatabaseTransaction::Outcome DatabaseTransaction::commit(const QByteArray &image)
{
    // `image` is the whole new database, signed already where the iPod needs it (a signature covers
    // the complete file, so the writers add it as the last step of building the image).
    stage(m_stagedPath, image);
    QStringList sideNames;
    for (const SideFile &side : std::as_const(m_sideFiles)) {
        stage(side.staged, side.bytes);
        sideNames.append(QFileInfo(side.path).fileName());
    }
    m_session.journalUnit(unitJournal(image.size(), platform::digestOfBytes(image), sideNames));

    // The old backup steps aside until the new database is in place, so that a swap that does not
    // happen leaves both the database and the backup as they were.
    const bool hadBackup = platform::identityOf(m_backupPath).exists;
    if (hadBackup)
        platform::renameFile(m_backupPath, m_asidePath);
    try {
        if (!swapDatabase()) {
            if (hadBackup)
                platform::renameFileQuietly(m_asidePath, m_backupPath);
            return Outcome::Changed;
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

    // The database is the new one: from here on the unit is completed, never undone. What fails now
    // is completed by the next start or update from the journal, which is kept for it.
    for (const SideFile &side : std::as_const(m_sideFiles)) {
        try {
            platform::renameFile(side.staged, side.path);
        } catch (const platform::RuntimeFailure &failure) {
            problem(failure.description(), failure.path());
            m_session.keepJournal();
        }
    }
    return Outcome::Installed;
}

bool DatabaseTransaction::unitUnchanged() const
{
    for (const SideFile &side : m_sideFiles) {
        if (!(platform::identityOf(side.path) == side.readAs))
            return false;
    }
    return true;
}

bool DatabaseTransaction::swapDatabase()
{
    const platform::FileIdentity &verified = m_session.verifiedIdentity();
    if (!unitUnchanged())
        return false;
    // The whole file once more, then its identity (which also shows a write made while it was
    // read), then the swap with the very next system call.
    try {
        if (digestOfFile(m_databasePath) != m_session.verifiedDigest())
            return false;
    } catch (const platform::RuntimeFailure &) {
        return false;
    }
    const platform::PreparedNames names = platform::prepareExchange(m_stagedPath, m_databasePath);
    if (!(platform::identityOf(m_databasePath) == verified))
        return false;
    const qint64 checked = monotonicNs();
    if (platform::exchangePrepared(names)) {
        g_lastCheckToSwapNs = monotonicNs() - checked;
        // Another program that renamed its file into place after the last look would now stand
        // under the staged name: it is put back, and nothing of ours stays installed.
        if (!platform::identityOf(m_stagedPath).sameFileAs(verified)) {
            platform::exchangeFiles(m_stagedPath, m_databasePath);
            return false;
        }
        keepOldAsBackup();
        return true;
    }
    // A file system that cannot exchange (FAT): the database becomes the backup, then the new one
    // takes its name, which nothing may have taken in between.
    platform::renameFile(m_databasePath, m_backupPath);
    g_lastCheckToSwapNs = monotonicNs() - checked;
    if (!platform::identityOf(m_backupPath).sameFileAs(verified)) {
        platform::renameFileQuietly(m_backupPath, m_databasePath);
        return false;
    }
    try {
        platform::renameFileNew(m_stagedPath, m_databasePath);
    } catch (const platform::RuntimeFailure &) {
        if (!platform::identityOf(m_databasePath).exists)
            platform::renameFileQuietly(m_backupPath, m_databasePath);
        throw;
    }
    return true;
}

void DatabaseTransaction::keepOldAsBackup()
{
    // The database that was replaced now has the staged name.
    try {
        platform::renameFile(m_stagedPath, m_backupPath);
        return;
    } catch (const platform::RuntimeFailure &failure) {
        problem(failure.description(), failure.path());
    }
    // Its bytes are still in memory, verified: the backup is written from them.
    try {
        clearName(m_backupPath);
        platform::writeFile(m_backupPath, m_session.verifiedBytes(), newFile());
        platform::removeFileQuietly(m_stagedPath);
    } catch (const platform::RuntimeFailure &failure) {
        problem(failure.description(), failure.path());
    }
}

void DatabaseTransaction::problem(const QString &line, const QString &file)
{
    m_problems.append(line);
    if (m_firstProblemFile.isEmpty())
        m_firstProblemFile = file;
}

QByteArray DatabaseTransaction::unitJournal(qint64 length, quint64 digest, const QStringList &sideFileNames)
{
    QByteArray journal = kUnitMark + '\n' + QByteArray::number(length) + ' ' + QByteArray::number(digest, 16) + '\n';
    for (const QString &name : sideFileNames)
        journal += name.toUtf8() + '\n';
    return journal;
}

void DatabaseTransaction::finishInterruptedUnit(const QString &databasePath, const QByteArray &journal)
{
    const QList<QByteArray> lines = journal.split('\n');
    const qsizetype mark = lines.indexOf(kUnitMark);
    if (mark < 0 || mark + 1 >= lines.size())
        return;
    const QList<QByteArray> figures = lines.at(mark + 1).split(' ');
    if (figures.size() != 2)
        return;
    bool lengthRead = false;
    bool digestRead = false;
    const qint64 length = figures.at(0).toLongLong(&lengthRead);
    const quint64 digest = figures.at(1).toULongLong(&digestRead, 16);
    if (!lengthRead || !digestRead)
        return;
    bool installed = false;
    try {
        const platform::FileIdentity database = platform::identityOf(databasePath);
        installed = database.exists && !database.isLink && database.size == length && digestOfFile(databasePath) == digest;
    } catch (const platform::RuntimeFailure &) {
        return;  // cannot tell: left for a later attempt
    }
    const QString folder = QFileInfo(databasePath).absolutePath();
    for (const QByteArray &line : lines.mid(mark + 2)) {
        const QString name = QString::fromUtf8(line);
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            continue;
        const QString target = folder + QLatin1Char('/') + name;
        const QString staged = target + kStagedSuffix;
        const platform::FileIdentity stagedFile = platform::identityOf(staged);
        if (!stagedFile.exists)
            continue;
        if (installed && !stagedFile.isLink && QFileInfo(staged).isFile())
            platform::renameFileQuietly(staged, target);
        else
            platform::removeFileQuietly(staged);
    }
}

void DatabaseTransaction::finishInterruptedSwap(const QString &databasePath, const QString &stagedPath,
                                                const QString &backupPath, const QString &lockPath)
{
    const platform::FileIdentity lockFile = platform::identityOf(lockPath);
    if (!platform::identityOf(stagedPath).exists && !(lockFile.exists && lockFile.size > 0))
        return;
    platform::FileLock lock;
    if (lock.acquire(lockPath, platform::updateLockWaitMs()) != platform::FileLock::Outcome::Acquired)
        return;  // an update is running (it owns the staged files), or the iPod cannot be written to
    if (platform::identityOf(stagedPath).exists) {
        if (platform::identityOf(databasePath).exists) {
            platform::removeFileQuietly(stagedPath);  // an update cut off before its swap: the database stands
        } else if (readsAsDatabase(stagedPath) && !platform::identityOf(stagedPath).isLink) {
            // Cut off between the two renames of a file system that cannot exchange: the staged file
            // only has its name once it is complete and flushed, and it reads as a database.
            platform::renameFileQuietly(stagedPath, databasePath);
        } else {
            platform::removeFileQuietly(stagedPath);
            if (platform::fileExists(backupPath))
                platform::renameFileQuietly(backupPath, databasePath);
        }
    }
    finishInterruptedUnit(databasePath, lock.leftByKilledHolder());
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

qint64 DatabaseTransaction::lastCheckToSwapNs() { return g_lastCheckToSwapNs; }

void DatabaseTransaction::rollBack()
{
    for (const QString &path : std::as_const(m_stagedFiles))
        platform::removeFileQuietly(path);
    for (const QString &path : std::as_const(m_copiedFiles))
        platform::removeFileQuietly(path);
}
