/*
 * Implements a read-only TagLib stream over a POSIX file descriptor. The constructor opens the
 * file, rejects anything that is not a regular file, and reads the head once. readBlock answers
 * reads inside the head from memory and the rest with pread at the stream's own position. Because
 * of that, seek and tell only move and report m_position.
 */
#include "toipod/headbufferedstream.h"

#include "toipod/filehead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads up to `length` bytes at `offset`, through short reads and interruptions; the count read.
long readAt(int fd, char *into, long length, long offset)
{
    long done = 0;
    while (done < length) {
        // pread leaves the descriptor's offset alone, so m_position is the only position there is.
        const ssize_t got = ::pread(fd, into + done, static_cast<size_t>(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero (end of file) or an error other than EINTR stops the loop; the caller gets the
        // shorter count.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

}  // namespace

HeadBufferedStream::HeadBufferedStream(const QString &path) : m_name(QFile::encodeName(path))
{
    m_fd = ::open(m_name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        return;
    struct stat facts {};
    // A file that fails fstat or is not regular leaves m_fd at -1, so isOpen is false and every
    // readBlock returns empty.
    if (::fstat(m_fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_length = static_cast<long>(facts.st_size);
    m_head.resize(static_cast<qsizetype>(filehead::lengthFor(m_length)));
    // The head shrinks to the bytes actually read, so head() may be shorter than lengthFor(size).
    m_head.resize(readAt(m_fd, m_head.data(), static_cast<long>(m_head.size()), 0));
}

HeadBufferedStream::~HeadBufferedStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TagLib::FileName HeadBufferedStream::name() const
{
    return m_name.constData();
}

TagLib::ByteVector HeadBufferedStream::readBlock(unsigned long length)
{
    if (m_fd < 0 || m_position >= m_length || length == 0)
        return {};
    // Clamped to LONG_MAX and to what remains: at position 100 of a 150-byte file, a request for
    // 1000 gives 50.
    const long wanted = std::min(static_cast<long>(std::min<unsigned long>(length, LONG_MAX)), m_length - m_position);
    const long headSize = static_cast<long>(m_head.size());
    if (m_position + wanted <= headSize) {
        TagLib::ByteVector bytes(m_head.constData() + m_position, static_cast<unsigned int>(wanted));
        m_position += wanted;
        return bytes;
    }
    TagLib::ByteVector bytes(static_cast<unsigned int>(wanted), '\0');
    long done = 0;
    // Example: with a 65536-byte head, position 65500 and 100 wanted, 36 bytes come from the head
    // and 64 are read from the file at 65536.
    if (m_position < headSize) {
        done = headSize - m_position;
        std::memcpy(bytes.data(), m_head.constData() + m_position, static_cast<size_t>(done));
    }
    done += readAt(m_fd, bytes.data() + done, wanted - done, m_position + done);
    // Shrunk to the bytes actually obtained when the file read came up short.
    bytes.resize(static_cast<unsigned int>(done));
    m_position += done;
    return bytes;
}

// The stream only reads: the tag reader never saves.
void HeadBufferedStream::writeBlock(const TagLib::ByteVector &) {}
void HeadBufferedStream::insert(const TagLib::ByteVector &, unsigned long, unsigned long) {}
void HeadBufferedStream::removeBlock(unsigned long, unsigned long) {}
void HeadBufferedStream::truncate(long) {}

bool HeadBufferedStream::readOnly() const
{
    return true;
}

bool HeadBufferedStream::isOpen() const
{
    return m_fd >= 0;
}

void HeadBufferedStream::seek(long offset, Position p)
{
    long from = 0;
    switch (p) {
    case Beginning: from = 0; break;
    case Current: from = m_position; break;
    case End: from = m_length; break;
    }
    // A negative target becomes 0. A position past the end is kept, and readBlock then returns
    // empty.
    m_position = std::max(0L, from + offset);
}

long HeadBufferedStream::tell() const
{
    return m_position;
}

long HeadBufferedStream::length()
{
    return m_length;
}
