/*
 * Opens a song file for reading as a descriptor, refusing anything that is not a regular file.
 * With a root set, the path is cleaned, checked to lie below the root and split into levels. The
 * walk then opens each folder level in turn with O_NOFOLLOW as an O_PATH descriptor, closing each
 * folder once the next is opened. Failures return -1 with errno set, and isMissingSourceError
 * groups the errno values that mean the song is not there.
 */
#include "topc/songsource.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openRegularFile(int folder, const QByteArray &name, int noFollow)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | noFollow);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // When fstat itself fails, `info` stays zero-initialised, so the error reported is EINVAL
        // rather than EISDIR.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Opened without blocking so that a FIFO could not stall the open; reads block as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

int openSongSource(const SongSource &source)
{
    if (source.root.isEmpty())
        return openRegularFile(AT_FDCWD, QFile::encodeName(source.path), 0);

    const QString root = QDir::cleanPath(source.root);
    const QString path = QDir::cleanPath(source.path);
    // cleanPath keeps a bare "/" as it is, so the root "/" gives the prefix "/" rather than "//".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!path.startsWith(prefix)) {
        errno = ENOENT;
        return -1;
    }
    // Root "/media/ipod" with path "/media/ipod/iPod_Control/Music/F00/a.mp3" gives the levels
    // iPod_Control, Music, F00 and a.mp3. The first three are walked as folders, and a.mp3 is
    // opened last.
    const QStringList levels = path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (levels.isEmpty()) {
        errno = EISDIR;
        return -1;
    }
    // The root is the one the user chose and may itself be reached through a link.
    int folder = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (qsizetype i = 0; folder >= 0 && i + 1 < levels.size(); ++i) {
        const QByteArray name = QFile::encodeName(levels.at(i));
        const int next = ::openat(folder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is saved before close, which may change it, so a failed openat still reports its
        // own reason after the loop ends.
        const int error = errno;
        ::close(folder);
        errno = error;
        folder = next;
    }
    if (folder < 0)
        return -1;
    // The last level is opened with O_NOFOLLOW, so a link in the file's own place fails instead of
    // being read.
    const int fd = openRegularFile(folder, QFile::encodeName(levels.last()), O_NOFOLLOW);
    const int error = errno;
    ::close(folder);
    errno = error;
    return fd;
}

bool isMissingSourceError(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EISDIR || error == EINVAL;
}
