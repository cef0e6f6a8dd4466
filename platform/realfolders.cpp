#include "platform/realfolders.h"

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

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

int openFolderAt(int parent, const QByteArray &name)
{
    return ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

void makeRealFoldersBelow(const QString &root, const QString &path)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    if (!cleanPath.startsWith(cleanRoot + QLatin1Char('/')))
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot create folder"), path,
                          QStringLiteral("it does not lie inside %1").arg(root));
    Descriptor folder(::open(QFile::encodeName(cleanRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
            if (::mkdirat(folder.get(), name.constData(), 0777) != 0 && errno != EEXIST)
                throw failureFromErrno(errno, QStringLiteral("cannot create folder"), reached);
            next = openFolderAt(folder.get(), name);
        }
        if (next < 0) {
            if (errno == ELOOP || errno == ENOTDIR)
                throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot create folder"), reached,
                                  QStringLiteral("a link or a file stands in its place"));
            throw failureFromErrno(errno, QStringLiteral("cannot open folder"), reached);
        }
        folder.reset(next);
    }
}

}  // namespace platform
