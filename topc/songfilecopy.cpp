#include "topc/songfilecopy.h"

#include "platform/filedescriptor.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough for the kernel's copy to run at full speed, small enough that the window gets a
// turn several times a second even on a slow drive.
constexpr size_t kPiece = 1 << 20;

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Copies everything from `in` to `out`: the kernel's copy where the file systems allow it, plain
// reads and writes where they do not.
std::optional<int> copyContents(int in, int out, const platform::KeepResponsive &keepResponsive, const QString &target,
                                qint64 &copiedBytes)
{
    bool kernelCopy = true;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        if (keepResponsive)
            keepResponsive();
        try {
            platform::checkFault(platform::FileOp::Write, target);
        } catch (const platform::RuntimeFailure &) {
            return EIO;
        }
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
            if (copied > 0) {
                copiedBytes += copied;
                continue;
            }
            if (copied == 0)
                return std::nullopt;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
                return errno;
            kernelCopy = false;
        }
        if (!buffer)
            buffer = std::make_unique<char[]>(kPiece);
        const ssize_t got = ::read(in, buffer.get(), kPiece);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return std::nullopt;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.get() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
        copiedBytes += got;
    }
}

}  // namespace

namespace {

// Fills a new file beside `target` through `fill` and renames it over `target` once complete.
std::optional<QString> replaceWith(const QString &target, const std::function<std::optional<int>(int)> &fill)
{
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temporaryName = QFile::encodeName(folder + QStringLiteral("/.tarvex-copy-XXXXXX"));
    platform::FileDescriptor out(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (out.get() < 0)
        return systemReason(errno);

    const auto fail = [&](int error) {
        if (out.get() >= 0)
            ::close(out.release());
        ::unlink(temporaryName.constData());
        return systemReason(error);
    };
    if (const std::optional<int> error = fill(out.get()))
        return fail(*error);

    // mkstemp makes the file private; the copy gets the mode a new file gets (0666 less the umask),
    // or the mode of the regular file it replaces (a link is not asked). File systems without modes
    // refuse: harmless.
    struct stat existing {};
    mode_t mode = 0;
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    ::fchmod(out.get(), mode);
    if (::close(out.release()) != 0)
        return fail(errno);  // a late write error (NFS, a full disk) shows up here
    try {
        platform::checkFault(platform::FileOp::Rename, target);
    } catch (const platform::RuntimeFailure &) {
        return fail(EIO);
    }
    if (::rename(temporaryName.constData(), QFile::encodeName(target).constData()) != 0)
        return fail(errno);
    return std::nullopt;
}

}  // namespace

std::optional<QString> copySongFile(int source, const QString &target, const platform::KeepResponsive &keepResponsive,
                                    qint64 *copiedBytes)
{
    qint64 copied = 0;
    const std::optional<QString> failure =
        replaceWith(target, [&](int out) { return copyContents(source, out, keepResponsive, target, copied); });
    if (!failure && copiedBytes)
        *copiedBytes = copied;
    return failure;
}

std::optional<QString> replaceFileContents(const QString &path, const QByteArray &bytes)
{
    return replaceWith(path, [&bytes](int out) -> std::optional<int> {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t put = ::write(out, bytes.constData() + done, size_t(bytes.size() - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
        return std::nullopt;
    });
}
