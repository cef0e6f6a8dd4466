#include "platform/filecopy.h"

#include "platform/filedescriptor.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "platform/systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Large enough for the kernel's copy to run at full speed, small enough that a window gets its
// turn several times a second even on a slow drive.
constexpr qint64 kPiece = 1 << 20;

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A failed write or flush; a full disk is told from the other failures.
RuntimeFailure writeFailure(int error, const QString &action, const QString &destination)
{
    const int number = (error == ENOSPC || error == EDQUOT) ? ErrorNumber::DiskFull : ErrorNumber::DeviceIO;
    return makeFailure(number, action, destination, reasonOf(error));
}

void writeAll(int fd, const char *bytes, qint64 count, const QString &destination)
{
    for (qint64 done = 0; done < count;) {
        const ssize_t put = ::write(fd, bytes + done, static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw writeFailure(put < 0 ? errno : ENOSPC, QStringLiteral("cannot write"), destination);
        done += put;
    }
}

// The mode of the regular file being replaced (a link is not asked), or for a new file the one
// open(2) would give it (0666 less the umask).
mode_t modeForCopy(const QString &destination)
{
    struct stat existing {};
    if (::lstat(QFile::encodeName(destination).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file being written: a temporary beside the destination, or the destination itself, made new.
// Until it is committed it is removed again when it goes.
class Output {
public:
    Output(const QString &destination, const CopyOptions &options) : m_destination(destination), m_options(options)
    {
        if (options.viaTemporary) {
            QByteArray name = QFile::encodeName(QFileInfo(destination).absolutePath() + QLatin1Char('/')
                                                + kPartialCopyPrefix + QStringLiteral("XXXXXX"));
            m_fd.reset(::mkostemp(name.data(), O_CLOEXEC));
            m_name = name;
        } else {
            m_name = QFile::encodeName(destination);
            m_fd.reset(::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        }
        if (m_fd.get() < 0) {
            const int error = errno;
            m_name.clear();
            if (error == EEXIST)
                throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot create"), destination,
                                  QStringLiteral("a file of that name exists"));
            throw failureFromErrno(error, options.viaTemporary ? QStringLiteral("cannot copy to") : QStringLiteral("cannot create"),
                                   destination);
        }
    }
    ~Output()
    {
        if (m_name.isEmpty())
            return;
        m_fd.reset(-1);
        ::unlink(m_name.constData());
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    int fd() const { return m_fd.get(); }
    const QString &destination() const { return m_destination; }

    // A piece is handed to the disk at once when the copy is to be flushed, so that the flush at
    // the end waits for the last one only (a file system that cannot start early just waits there).
    void pieceWritten(qint64 offset, qint64 length) const
    {
        if (m_options.flush)
            ::sync_file_range(m_fd.get(), offset, length, SYNC_FILE_RANGE_WRITE);
    }

    void commit()
    {
        if (m_options.flush) {
            checkFault(FileOp::Sync, m_destination);
            if (::fsync(m_fd.get()) != 0)
                throw writeFailure(errno, QStringLiteral("cannot flush"), m_destination);
        }
        // mkstemp makes the file private. File systems without modes (FAT) refuse: harmless.
        if (m_options.viaTemporary)
            ::fchmod(m_fd.get(), modeForCopy(m_destination));
        if (::close(m_fd.release()) != 0)
            throw writeFailure(errno, QStringLiteral("cannot write"), m_destination);  // a late write error (NFS, a full disk)
        if (m_options.viaTemporary)
            takeDestinationName();
        m_name.clear();
    }

private:
    void takeDestinationName()
    {
        const QString temporary = QFile::decodeName(m_name);
        if (m_options.replaceExisting) {
            if (::rename(m_name.constData(), QFile::encodeName(m_destination).constData()) != 0)
                throw failureFromErrno(errno, QStringLiteral("cannot replace"), m_destination);
            return;
        }
        const int error = renameWithoutReplacing(temporary, m_destination);
        if (error == EEXIST)
            throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot copy to"), m_destination,
                              QStringLiteral("a file of that name exists"));
        if (error != 0)
            throw failureFromErrno(error, QStringLiteral("cannot copy to"), m_destination);
    }

    QString m_destination;
    const CopyOptions &m_options;
    FileDescriptor m_fd;
    QByteArray m_name;  // the file to remove again until it is committed
};

bool kernelCannotCopy(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

qint64 copyPieces(int in, const QString &sourceName, Output &out, const CopyOptions &options)
{
    struct stat info {};
    if (::fstat(in, &info) != 0)
        throw failureFromErrno(errno, QStringLiteral("cannot copy from"), sourceName);
    if (S_ISDIR(info.st_mode))
        throw failureFromErrno(EISDIR, QStringLiteral("cannot copy from"), sourceName);
    const qint64 sourceSize = info.st_size;
    qint64 written = 0;
    // Within one file system the kernel copies without passing the bytes through our memory; across
    // file systems (or where it cannot) the pieces are read and written.
    bool inKernel = true;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        if (options.keepResponsive)
            options.keepResponsive();
        const bool announced = written < sourceSize;
        if (announced)
            checkFault(FileOp::Write, out.destination());
        qint64 got = 0;
        if (inKernel) {
            loff_t from = written;
            loff_t to = written;
            got = ::copy_file_range(in, &from, out.fd(), &to, static_cast<size_t>(kPiece), 0);
            if (got < 0 && written == 0 && kernelCannotCopy(errno))
                inKernel = false;
            else if (got < 0)
                throw failureFromErrno(errno, QStringLiteral("cannot copy to"), out.destination());
        }
        if (!inKernel) {
            if (!buffer)
                buffer = std::make_unique<char[]>(static_cast<size_t>(kPiece));
            got = ::pread(in, buffer.get(), static_cast<size_t>(kPiece), written);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw makeFailure(ErrorNumber::DeviceIO, QStringLiteral("cannot read"), sourceName, reasonOf(errno));
            if (got > 0 && !announced)
                checkFault(FileOp::Write, out.destination());
            writeAll(out.fd(), buffer.get(), got, out.destination());
        }
        if (got == 0)
            return written;
        out.pieceWritten(written, got);
        written += got;
    }
}

qint64 copyChecked(int in, const QString &sourceName, const QString &destination, const CopyOptions &options)
{
    Output out(destination, options);
    const qint64 copied = copyPieces(in, sourceName, out, options);
    out.commit();
    return copied;
}

}  // namespace

qint64 copyFile(const QString &source, const QString &destination, const CopyOptions &options)
{
    checkFault(FileOp::Copy, source);
    checkFault(FileOp::Copy, destination);
    const FileDescriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throw failureFromErrno(errno, QStringLiteral("cannot copy from"), source);
    return copyChecked(in.get(), source, destination, options);
}

qint64 copyOpenFile(int source, const QString &sourceName, const QString &destination, const CopyOptions &options)
{
    checkFault(FileOp::Copy, sourceName);
    checkFault(FileOp::Copy, destination);
    return copyChecked(source, sourceName, destination, options);
}

void writeFile(const QString &destination, const QByteArray &bytes, const CopyOptions &options)
{
    checkFault(FileOp::Open, destination);
    Output out(destination, options);
    for (qint64 done = 0; done < bytes.size();) {
        if (options.keepResponsive)
            options.keepResponsive();
        checkFault(FileOp::Write, destination);
        const qint64 piece = std::min(kPiece, bytes.size() - done);
        writeAll(out.fd(), bytes.constData() + done, piece, destination);
        out.pieceWritten(done, piece);
        done += piece;
    }
    out.commit();
}

}  // namespace platform
