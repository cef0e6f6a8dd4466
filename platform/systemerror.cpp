/*
 * Turns failures into RuntimeFailure values carrying the classic number, title and text.
 * failureFromErrno maps an errno to a number and hands the system's message to makeFailure, which
 * builds the text around errorTitle.
 */
#include "platform/systemerror.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace platform {

QString errorTitle(int number)
{
    switch (number) {
    case ErrorNumber::FileNotFound: return QStringLiteral("File not found");
    case ErrorNumber::BadFileMode: return QStringLiteral("Bad file mode");
    case ErrorNumber::DeviceIO: return QStringLiteral("Device I/O error");
    case ErrorNumber::DiskFull: return QStringLiteral("Disk full");
    case ErrorNumber::InputPastEnd: return QStringLiteral("Input past end of file");
    case ErrorNumber::PermissionDenied: return QStringLiteral("Permission denied");
    case ErrorNumber::PathFileAccess: return QStringLiteral("Path/File access error");
    case ErrorNumber::PathNotFound: return QStringLiteral("Path not found");
    case ErrorNumber::InvalidFileFormat: return QStringLiteral("Invalid file format");
    // Numbers without a title of their own show as "Error 13" and the like.
    default: return QStringLiteral("Error %1").arg(number);
    }
}

RuntimeFailure makeFailure(int number, const QString &action, const QString &path, const QString &reason)
{
    // For example, PathNotFound, "Cannot open" and "/a/b" give "Path not found: Cannot open /a/b".
    // With an empty path, the text ends in a space.
    QString text = QStringLiteral("%1: %2 %3").arg(errorTitle(number), action, path);
    if (!reason.isEmpty())
        text += QStringLiteral(" (%1)").arg(reason);
    return RuntimeFailure(number, text, path, reason);
}

RuntimeFailure failureFromErrno(int error, const QString &action, const QString &path)
{
    // Any errno not listed below counts as a path/file access error (75).
    int number = ErrorNumber::PathFileAccess;
    switch (error) {
    case ENOENT:
        // The parent decides: a missing "/a/b/c" gives 53 when "/a/b" is a folder, and 76
        // otherwise.
        number = QFileInfo(QFileInfo(path).absolutePath()).isDir() ? ErrorNumber::FileNotFound
                                                                   : ErrorNumber::PathNotFound;
        break;
    case ENOTDIR: number = ErrorNumber::PathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: number = ErrorNumber::PermissionDenied; break;
    case ENOSPC:
    case EDQUOT: number = ErrorNumber::DiskFull; break;
    case EIO: number = ErrorNumber::DeviceIO; break;
    default: break;
    }
    // strerror's text, read in the local encoding, becomes the reason shown in parentheses.
    return makeFailure(number, action, path, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace platform
