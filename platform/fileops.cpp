/*
 * Wraps the system calls that rename, exchange and remove files and create folders, turning each
 * errno into a RuntimeFailure. Most entry points first ask the fault hook through checkFault.
 * renameWithoutReplacing and exchangePrepared do not ask the hook, and they report an unsupported
 * renameat2 to their callers rather than throwing, so the callers can fall back. g_faultHook is
 * the one shared state, and setFaultHook replaces it for every later call.
 */
#include "platform/fileops.h"

#include "platform/runtimefailure.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Empty until setFaultHook installs one; checkFault tests for that before calling it.
FaultHook g_faultHook;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

}  // namespace

QString opName(FileOp op)
{
    switch (op) {
    case FileOp::Open: return QStringLiteral("open");
    case FileOp::Read: return QStringLiteral("read");
    case FileOp::Write: return QStringLiteral("write");
    case FileOp::Sync: return QStringLiteral("flush");
    case FileOp::Copy: return QStringLiteral("copy");
    case FileOp::Rename: return QStringLiteral("rename");
    case FileOp::Remove: return QStringLiteral("delete");
    case FileOp::MakeDir: return QStringLiteral("create folder");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

int renameWithoutReplacing(const QString &from, const QString &to)
{
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only the errors that mean the flag or call is unsupported fall through to the fallback; any
    // other errno, EEXIST included, is returned as is.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    struct stat existing {};
    // lstat, so a dangling link at `to` still counts as taken. The check and the rename are two
    // steps, so the name can be taken between them.
    if (::lstat(native(to).constData(), &existing) == 0)
        return EEXIST;
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
}

void setFaultHook(FaultHook hook) { g_faultHook = std::move(hook); }

void checkFault(FileOp op, const QString &path)
{
    // For example, a hook that returns true for Rename on "a" makes renameFile("a", "b") throw
    // DeviceIO "cannot rename" before any system call.
    if (g_faultHook && g_faultHook(op, path))
        throw makeFailure(ErrorNumber::DeviceIO, QStringLiteral("cannot %1").arg(opName(op)), path);
}

bool fileExists(const QString &path) { return QFileInfo(path).isFile(); }

bool folderExists(const QString &path) { return QFileInfo(path).isDir(); }

void renameFile(const QString &from, const QString &to)
{
    checkFault(FileOp::Rename, from);
    checkFault(FileOp::Rename, to);
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return;
    const int error = errno;
    // ENOENT while `from` still exists means the folder for `to` is missing, so the failure names
    // `to`.
    if (error == ENOENT && QFileInfo::exists(from))
        throw makeFailure(ErrorNumber::PathNotFound, QStringLiteral("cannot rename %1 to").arg(from), to);
    if (error == EXDEV)
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot rename %1 to").arg(from), to,
                          QStringLiteral("not on the same drive"));
    throw failureFromErrno(error, QStringLiteral("cannot rename"), from);
}

void removeFile(const QString &path)
{
    checkFault(FileOp::Remove, path);
    const QByteArray name = native(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        // A missing path, or one whose parent is not a folder, counts as already deleted.
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw failureFromErrno(errno, QStringLiteral("cannot delete"), path);
    }
    if (S_ISDIR(info.st_mode))
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot delete"), path,
                          QStringLiteral("it is a folder"));
    // On FAT the owner's write bit is the read-only attribute.
    if (!S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR))
        ::chmod(name.constData(), info.st_mode | S_IWUSR);
    // A file that vanished after the lstat is not an error either.
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        throw failureFromErrno(errno, QStringLiteral("cannot delete"), path);
}

void removeFileQuietly(const QString &path)
{
    // Only RuntimeFailure is swallowed; any other exception still propagates.
    try {
        removeFile(path);
    } catch (const RuntimeFailure &) {
    }
}

void renameFileQuietly(const QString &from, const QString &to)
{
    try {
        renameFile(from, to);
    } catch (const RuntimeFailure &) {
    }
}

FileIdentity identityOf(const QString &path)
{
    FileIdentity identity;
    struct stat info {};
    // When lstat fails, the default identity (exists false) is returned, so two missing names
    // compare equal.
    if (::lstat(native(path).constData(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.isLink = S_ISLNK(info.st_mode);
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    // The change time in nanoseconds: 2 s and 5 ns gives 2000000005.
    identity.changedNs = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

PreparedNames prepareExchange(const QString &first, const QString &second)
{
    checkFault(FileOp::Rename, first);
    checkFault(FileOp::Rename, second);
    return {first, second, native(first), native(second)};
}

bool exchangePrepared(const PreparedNames &names)
{
    if (::renameat2(AT_FDCWD, names.nativeFirst.constData(), AT_FDCWD, names.nativeSecond.constData(), RENAME_EXCHANGE) == 0)
        return true;
    // An unsupported exchange gives false without throwing, so the caller can fall back to another
    // way.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return false;
    throw failureFromErrno(errno, QStringLiteral("cannot exchange %1 with").arg(names.first), names.second);
}

bool exchangeFiles(const QString &first, const QString &second) { return exchangePrepared(prepareExchange(first, second)); }

void renameFileNew(const QString &from, const QString &to)
{
    checkFault(FileOp::Rename, from);
    checkFault(FileOp::Rename, to);
    const int error = renameWithoutReplacing(from, to);
    if (error == EEXIST)
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot rename %1 to").arg(from), to,
                          QStringLiteral("a file of that name exists"));
    if (error != 0)
        throw failureFromErrno(error, QStringLiteral("cannot rename"), from);
}

void makeFolder(const QString &path)
{
    checkFault(FileOp::MakeDir, path);
    if (::mkdir(native(path).constData(), 0777) == 0)
        return;
    const int error = errno;
    // EEXIST passes only when the entry is a folder. QFileInfo follows links, so a link to a
    // folder passes too.
    if (error == EEXIST) {
        if (QFileInfo(path).isDir())
            return;
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot create folder"), path,
                          QStringLiteral("a file of that name exists"));
    }
    // mkdir creates one level only, so ENOENT here means a parent folder is missing.
    if (error == ENOENT)
        throw makeFailure(ErrorNumber::PathNotFound, QStringLiteral("cannot create folder"), path);
    throw failureFromErrno(error, QStringLiteral("cannot create folder"), path);
}

}  // namespace platform
