#include "platform/fileops.h"

#include "platform/filedescriptor.h"
#include "platform/runtimefailure.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

FaultHook g_faultHook;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Renames `from` to `to` unless something has that name (RENAME_NOREPLACE). Where the file system
// cannot, the name is checked just before an ordinary rename (the callers hold the update lock, so
// no update of ours takes it in between). 0 when renamed, else the errno: EEXIST when it is taken.
int renameWithoutReplacing(const QString &from, const QString &to)
{
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    struct stat existing {};
    if (::lstat(native(to).constData(), &existing) == 0)
        return EEXIST;
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
}

// Called right after a failed write, while errno still tells a full disk from other failures.
RuntimeFailure writeFailure(const QString &destination, const QFile &out)
{
    const int error = errno;
    const int number = (error == ENOSPC || error == EDQUOT) ? ErrorNumber::DiskFull : ErrorNumber::DeviceIO;
    return makeFailure(number, QStringLiteral("cannot write"), destination, out.errorString());
}

// The mode of the file being replaced, or for a new file the one open(2) would give it (0666 less
// the umask).
mode_t modeForCopy(const QString &destination)
{
    struct stat info {};
    if (::stat(native(destination).constData(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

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
    return {};
}

void setFaultHook(FaultHook hook) { g_faultHook = std::move(hook); }

void checkFault(FileOp op, const QString &path)
{
    if (g_faultHook && g_faultHook(op, path))
        throw makeFailure(ErrorNumber::DeviceIO, QStringLiteral("cannot %1").arg(opName(op)), path);
}

bool fileExists(const QString &path) { return QFileInfo(path).isFile(); }

bool folderExists(const QString &path) { return QFileInfo(path).isDir(); }

namespace {

void copyFileTo(const QString &source, const QString &destination, bool replace);

}  // namespace

void copyFile(const QString &source, const QString &destination) { copyFileTo(source, destination, true); }

void copyFileNew(const QString &source, const QString &destination) { copyFileTo(source, destination, false); }

namespace {

void copyFileTo(const QString &source, const QString &destination, bool replace)
{
    checkFault(FileOp::Copy, source);
    checkFault(FileOp::Copy, destination);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        const int error = QFileInfo(source).isDir() ? EISDIR : (QFileInfo::exists(source) ? EACCES : ENOENT);
        throw failureFromErrno(error, QStringLiteral("cannot copy from"), source);
    }

    // The copy is written beside the destination and renamed over it when complete, so a failed
    // copy never leaves a truncated destination behind.
    const QString folder = QFileInfo(destination).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw makeFailure(ErrorNumber::PathNotFound, QStringLiteral("cannot copy to"), destination);
    QTemporaryFile out(folder + QLatin1Char('/') + kPartialCopyPrefix + QStringLiteral("XXXXXX"));
    if (!out.open())
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot copy to"), destination, out.errorString());

    // Piece by piece, so that a test can fail any write; each piece is handed to the disk at once,
    // so the flush at the end waits for the last one only (a file system that cannot start the
    // write-back early just waits longer there).
    constexpr qint64 kPiece = 1 << 20;
    struct stat sourceInfo {};
    const qint64 sourceSize = ::fstat(in.handle(), &sourceInfo) == 0 ? sourceInfo.st_size : 0;
    qint64 written = 0;
    // Within one file system the kernel copies without passing the bytes through our memory; across
    // file systems (or where it cannot) the pieces are read and written.
    bool inKernel = true;
    QByteArray buffer;
    for (;;) {
        qint64 got = 0;
        if (inKernel) {
            const bool checked = written < sourceSize;
            if (checked)
                checkFault(FileOp::Write, destination);
            loff_t from = written;
            loff_t to = written;
            got = ::copy_file_range(in.handle(), &from, out.handle(), &to, static_cast<size_t>(kPiece), 0);
            if (got < 0 && written == 0
                && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
                inKernel = false;
                buffer.resize(kPiece);
                got = in.read(buffer.data(), buffer.size());
                if (got > 0 && !checked)
                    checkFault(FileOp::Write, destination);
            } else if (got < 0) {
                throw failureFromErrno(errno, QStringLiteral("cannot copy to"), destination);
            }
        } else {
            got = in.read(buffer.data(), buffer.size());
            if (got > 0)
                checkFault(FileOp::Write, destination);
        }
        if (!inKernel) {
            if (got < 0)
                throw makeFailure(ErrorNumber::DeviceIO, QStringLiteral("cannot read"), source, in.errorString());
            if (got > 0 && (out.write(buffer.constData(), got) != got || !out.flush()))
                throw writeFailure(destination, out);
        }
        if (got == 0)
            break;
        ::sync_file_range(out.handle(), written, got, SYNC_FILE_RANGE_WRITE);
        written += got;
    }
    checkFault(FileOp::Sync, destination);
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw writeFailure(destination, out);
    // The temporary file was made private (0600); the copy gets the mode the destination has, or
    // the mode a new file gets. File systems without modes (FAT) refuse: harmless.
    ::fchmod(out.handle(), modeForCopy(destination));

    if (!replace) {
        const int error = renameWithoutReplacing(out.fileName(), destination);
        if (error == EEXIST)
            throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot copy to"), destination,
                              QStringLiteral("a file of that name exists"));
        if (error != 0)
            throw failureFromErrno(error, QStringLiteral("cannot copy to"), destination);
        out.setAutoRemove(false);
        return;
    }
    if (::rename(native(out.fileName()).constData(), native(destination).constData()) != 0)
        throw failureFromErrno(errno, QStringLiteral("cannot replace"), destination);
    out.setAutoRemove(false);
}

}  // namespace

void renameFile(const QString &from, const QString &to)
{
    checkFault(FileOp::Rename, from);
    checkFault(FileOp::Rename, to);
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return;
    const int error = errno;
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
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        throw failureFromErrno(errno, QStringLiteral("cannot delete"), path);
}

void removeFileQuietly(const QString &path)
{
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

void writeNewFile(const QString &path, const QByteArray &bytes)
{
    checkFault(FileOp::Open, path);
    const QByteArray name = native(path);
    FileDescriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EEXIST)
            throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot create"), path,
                              QStringLiteral("a file of that name exists"));
        throw failureFromErrno(errno, QStringLiteral("cannot create"), path);
    }
    try {
        qint64 done = 0;
        while (done < bytes.size()) {
            checkFault(FileOp::Write, path);
            const ssize_t got = ::write(fd.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                const int error = got < 0 ? errno : ENOSPC;
                const int number = (error == ENOSPC || error == EDQUOT) ? ErrorNumber::DiskFull : ErrorNumber::DeviceIO;
                throw makeFailure(number, QStringLiteral("cannot write"), path, QString::fromLocal8Bit(std::strerror(error)));
            }
            done += got;
        }
        checkFault(FileOp::Sync, path);
        if (::fsync(fd.get()) != 0)
            throw makeFailure(ErrorNumber::DeviceIO, QStringLiteral("cannot flush"), path,
                              QString::fromLocal8Bit(std::strerror(errno)));
    } catch (const RuntimeFailure &) {
        fd.reset(-1);
        ::unlink(name.constData());  // nothing of the new file stays
        throw;
    }
}

FileIdentity identityOf(const QString &path)
{
    FileIdentity identity;
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.isLink = S_ISLNK(info.st_mode);
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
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
    if (error == EEXIST) {
        if (QFileInfo(path).isDir())
            return;
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot create folder"), path,
                          QStringLiteral("a file of that name exists"));
    }
    if (error == ENOENT)
        throw makeFailure(ErrorNumber::PathNotFound, QStringLiteral("cannot create folder"), path);
    throw failureFromErrno(error, QStringLiteral("cannot create folder"), path);
}

}  // namespace platform
