/*
 * Creates each missing folder of a path below a root. It walks down one component at a time
 * through open folder descriptors, so a link standing in place of a folder is refused rather than
 * followed.
 */
#include "platform/realfolders.h"

#include "platform/filedescriptor.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int openFolderAt(int parent, const QByteArray &name)
{
    return ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

void makeRealFoldersBelow(const QString &root, const QString &path)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    // The path must lie strictly below the root: for root "/a/b", both "/a/b" and "/a/bc/d" are
    // refused.
    if (!cleanPath.startsWith(cleanRoot + QLatin1Char('/')))
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot create folder"), path,
                          QStringLiteral("it does not lie inside %1").arg(root));
    // Only the root is opened by path and may be reached through links; every step below it uses
    // O_NOFOLLOW.
    FileDescriptor folder(::open(QFile::encodeName(cleanRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        throw failureFromErrno(errno, QStringLiteral("cannot open folder"), root);

    QString reached = cleanRoot;
    const QStringList components = cleanPath.mid(cleanRoot.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &component : components) {
        reached += QLatin1Char('/') + component;
        const QByteArray name = QFile::encodeName(component);
        int next = openFolderAt(folder.get(), name);
        if (next < 0 && errno == ENOENT) {
            checkFault(FileOp::MakeDir, reached);
            // EEXIST means the folder appeared meanwhile; it is opened again either way.
            if (::mkdirat(folder.get(), name.constData(), 0777) != 0 && errno != EEXIST)
                throw failureFromErrno(errno, QStringLiteral("cannot create folder"), reached);
            next = openFolderAt(folder.get(), name);
        }
        if (next < 0) {
            // O_NOFOLLOW gives ELOOP for a link, and O_DIRECTORY gives ENOTDIR for a file at that
            // name.
            if (errno == ELOOP || errno == ENOTDIR)
                throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot create folder"), reached,
                                  QStringLiteral("a link or a file stands in its place"));
            throw failureFromErrno(errno, QStringLiteral("cannot open folder"), reached);
        }
        // The folder just reached becomes the parent for the next component.
        folder.reset(next);
    }
}

}  // namespace platform
