/*
 * Gives a file the FAT attribute hidden and no other through the FAT driver's attribute ioctl,
 * once the mount table shows that the file lies on a FAT file system; files elsewhere are left
 * untouched. Errors a driver gives for an ioctl it does not know count as unsupported. Any other
 * error is thrown as a RuntimeFailure, with a permission error number or a device error number.
 */
#include "platform/hiddenattribute.h"

#include "platform/mounts.h"
#include "platform/runtimefailure.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// What a driver answers for an ioctl it does not know.
bool isNotSupported(int error)
{
    return error == ENOTTY || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

[[noreturn]] void failWith(int error)
{
    const int number = (error == EPERM || error == EACCES || error == EROFS) ? ErrorNumber::PermissionDenied
                                                                             : ErrorNumber::DeviceIO;
    throw RuntimeFailure(number, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

HiddenAttributeResult setHiddenAttributeAlone(const QString &path)
{
    const QFileInfo info(path);
    // A file that does not exist has no canonical path, so its absolute path is used to find the
    // mount instead.
    const QString realPath = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const std::optional<MountEntry> mount = mountHolding(realPath, readMountTable());
    if (!mount || !isFatFileSystem(mount->fsType))
        return HiddenAttributeResult::NotFat;

    const int fd = ::open(QFile::encodeName(realPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failWith(errno);
    __u32 attributes = ATTR_HIDDEN;
    const int result = ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes);
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    if (result == 0)
        return HiddenAttributeResult::Set;
    if (isNotSupported(error))
        return HiddenAttributeResult::Unsupported;
    failWith(error);
}

}  // namespace platform
