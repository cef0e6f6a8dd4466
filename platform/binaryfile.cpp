/*
 * Gives bounded, positioned reads and writes on one regular file, with small reads served from a
 * window buffer that can also feed a BlockDigest. The constructor opens the path without blocking,
 * refuses anything but a regular file, then hands the descriptor to QFile, which closes it. Reads
 * up to the window size go through peek(), which calls fill() on a miss; larger reads bypass the
 * window. Both paths feed the digest when tracking is on. Writes patch the overlapping part of the
 * window and grow the recorded length, so later peeks see the new bytes. Every failure is thrown
 * as a failure built by makeFailure or failureFromErrno.
 */
#include "platform/binaryfile.h"

#include "platform/blockdigest.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "platform/systemerror.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The constructor raises any smaller window size to this, so a zero or negative argument still
// gives a usable window.
constexpr qint64 kSmallestWindow = 1;

// Maps the mode to open(2) flags. O_CLOEXEC keeps the descriptor out of child processes, and
// Create truncates a file that already exists.
int openFlags(BinaryFile::Mode mode)
{
    switch (mode) {
    case BinaryFile::Mode::Read: return O_RDONLY | O_CLOEXEC;
    case BinaryFile::Mode::ReadWrite: return O_RDWR | O_CLOEXEC;
    case BinaryFile::Mode::Create: return O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
    }
    // Reached only for a value outside the enum; it opens read-only.
    return O_RDONLY | O_CLOEXEC;
}

// Written as count <= length - offset, not offset + count <= length, so a huge count cannot
// overflow. Example: offset 10, count 5, length 12 gives 5 <= 2, which fails. A count of 0 at
// offset == length passes.
bool fitsIn(qint64 offset, qint64 count, qint64 length)
{
    return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
}

}  // namespace

BinaryFile::BinaryFile(const QString &path, Mode mode, qint64 windowSize)
    : m_path(path), m_windowSize(std::max(windowSize, kSmallestWindow))
{
    checkFault(FileOp::Open, path);
    // Opened without blocking, so that a FIFO or a device is refused at once instead of waiting
    // for a writer that may never come.
    const int fd = ::open(QFile::encodeName(path).constData(), openFlags(mode) | O_NONBLOCK, 0666);
    if (fd < 0)
        throw failureFromErrno(errno, QStringLiteral("cannot open"), path);
    struct stat info {};
    // fstat works on the opened descriptor, not the path, so the check applies to the very file
    // that was opened. QFile does not own the descriptor yet, so it is closed by hand before the
    // throw.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot open"), path,
                          QStringLiteral("not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const QIODevice::OpenMode openMode = mode == Mode::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    // With AutoCloseHandle, QFile closes the descriptor itself. Unbuffered leaves the window as
    // the only read buffer.
    if (!m_file.open(fd, openMode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot open"), path, m_file.errorString());
    }
    // The length is read once here; from then on it is kept up to date by write(), not queried
    // again.
    m_length = info.st_size;
}

BinaryFile::~BinaryFile() { close(); }

// Feeds the current window at once, so bytes already read are not read again. Calling this a
// second time replaces the digest and loses its progress.
void BinaryFile::trackDigest()
{
    m_digest = std::make_unique<BlockDigest>(m_length);
    if (!m_window.isEmpty())
        m_digest->feed(m_windowStart, m_window.constData(), m_window.size());
}

quint64 BinaryFile::finishDigest()
{
    // When tracking was never started, it starts now, and the loop below reads the whole file
    // through the window.
    if (!m_digest)
        trackDigest();
    // The blocks no read covered go through the window, which hashes them on the way: no buffer of
    // their own to allocate and fill.
    for (qint64 at = m_digest->nextMissingBlock(0); at >= 0; at = m_digest->nextMissingBlock(at))
        fill(at, std::min(BlockDigest::kBlockSize, m_length - at));
    // The callback reads straight from the file for any blocks finish() still finds missing. The
    // fault check runs only once, before the first such read.
    bool faultChecked = false;
    const quint64 digest = m_digest->finish([this, &faultChecked](qint64 offset, qint64 size, char *buffer) {
        if (!faultChecked) {
            checkFault(FileOp::Read, m_path);
            faultChecked = true;
        }
        if (!fitsIn(offset, size, m_length))
            failPastEnd(offset, size);
        if (!m_file.isOpen() || !m_file.seek(offset) || m_file.read(buffer, size) != size)
            failIo(QStringLiteral("cannot read %1 bytes at offset %2 of").arg(size).arg(offset));
    });
    // Dropping the digest ends tracking: later reads are no longer hashed, and another
    // finishDigest() starts from scratch.
    m_digest.reset();
    return digest;
}

qint64 BinaryFile::length() const { return m_length; }

// With the default 256 KiB window, a 300 KiB read goes straight to the file and leaves the window
// as it was. A read of 4 bytes is copied out of the window.
QByteArray BinaryFile::read(qint64 offset, qint64 count)
{
    if (!fitsIn(offset, count, m_length))
        failPastEnd(offset, count);
    // A count of 0 returns empty without touching the file, even at offset == length.
    if (count == 0)
        return {};
    if (count <= m_windowSize)
        return QByteArray(peek(offset, count), count);

    // Larger than the window: straight from the file. The count was checked against the length.
    checkFault(FileOp::Read, m_path);
    QByteArray bytes(count, Qt::Uninitialized);
    if (!m_file.isOpen() || !m_file.seek(offset) || m_file.read(bytes.data(), count) != count)
        failIo(QStringLiteral("cannot read %1 bytes at offset %2 of").arg(count).arg(offset));
    if (m_digest)
        m_digest->feed(offset, bytes.constData(), count);
    return bytes;
}

// The slow path of peek(). fitsIn catches negative or overlong requests that the inline test let
// through, then the window is refilled unless it already holds every requested byte.
const char *BinaryFile::peekOutsideWindow(qint64 offset, qint64 count)
{
    if (!fitsIn(offset, count, m_length))
        failPastEnd(offset, count);
    const bool inWindow = offset >= m_windowStart && offset + count <= m_windowStart + m_window.size();
    if (!inWindow)
        fill(offset, count);
    // The pointer points into m_window, so the next fill() can move or free the memory behind it.
    return m_window.constData() + (offset - m_windowStart);
}

void BinaryFile::fill(qint64 offset, qint64 count)
{
    checkFault(FileOp::Read, m_path);
    // A window at least a digest block long starts on a block's boundary, so that a forward pass
    // hashes every block as it goes by and finishDigest() has nothing left to read again.
    const qint64 start = m_windowSize >= BlockDigest::kBlockSize ? offset - offset % BlockDigest::kBlockSize : offset;
    // A peek larger than the window gets a larger window: still bounded by the file's length.
    const qint64 size = std::min(std::max(m_windowSize, offset - start + count), m_length - start);
    // Example with 64 KiB blocks, a 256 KiB window and a 100000-byte file: a peek at offset 70000
    // gives start 65536 and size min(262144, 34464) = 34464.
    m_window.resize(size);
    m_windowStart = start;
    qint64 done = 0;
    if (m_file.isOpen() && m_file.seek(start)) {
        // A read may return fewer bytes than asked, so the loop keeps going until the window is
        // full or nothing more comes.
        while (done < size) {
            const qint64 got = m_file.read(m_window.data() + done, size - done);
            if (got <= 0)
                break;
            done += got;
        }
    }
    // Clearing the window on a short read means no partial data is served: every later peek misses
    // and refills.
    if (done < size) {
        m_window.clear();
        failIo(QStringLiteral("cannot read %1 bytes at offset %2 of").arg(size).arg(start));
    }
    // The whole window is fed, but BlockDigest hashes only the blocks it covers from end to end.
    if (m_digest)
        m_digest->feed(start, m_window.constData(), size);
}

// The bounds check happens inside peek(): past the end, it throws InputPastEnd.
quint8 BinaryFile::readU8(qint64 offset) { return static_cast<quint8>(*peek(offset, 1)); }

// Values are stored little-endian, matching writeU32.
quint16 BinaryFile::readU16(qint64 offset) { return qFromLittleEndian<quint16>(peek(offset, 2)); }

quint32 BinaryFile::readU32(qint64 offset) { return qFromLittleEndian<quint32>(peek(offset, 4)); }

// Unlike peek(), this returns false instead of throwing when the 4 bytes would run past the end.
bool BinaryFile::hasTagAnyCase(qint64 offset, const char tag[4])
{
    if (!fitsIn(offset, 4, m_length))
        return false;
    return sameTag(peek(offset, 4), tag);
}

void BinaryFile::write(qint64 offset, const QByteArray &bytes)
{
    // A closed or read-only file is refused before any seek or change to the length.
    if (!m_file.isOpen() || !m_file.isWritable())
        throw makeFailure(ErrorNumber::BadFileMode, QStringLiteral("cannot write to"), m_path,
                          m_file.isOpen() ? QStringLiteral("opened for reading only") : QStringLiteral("closed"));
    if (offset < 0)
        throw makeFailure(ErrorNumber::PathFileAccess, QStringLiteral("cannot write at offset %1 of").arg(offset),
                          m_path);
    // An empty write returns after the mode and offset checks and leaves the length unchanged.
    if (bytes.isEmpty())
        return;
    checkFault(FileOp::Write, m_path);
    if (!m_file.seek(offset) || m_file.write(bytes) != bytes.size()) {
        // errno is taken right after the failed call, to tell a full disk or quota (DiskFull) from
        // other errors (DeviceIO).
        const int error = errno;
        const int number = (error == ENOSPC || error == EDQUOT) ? ErrorNumber::DiskFull : ErrorNumber::DeviceIO;
        throw makeFailure(number, QStringLiteral("cannot write %1 bytes at offset %2 of").arg(bytes.size()).arg(offset),
                          m_path, m_file.errorString());
    }

    // Keep the read window in step with what is now in the file.
    const qint64 windowEnd = m_windowStart + m_window.size();
    // Example: with the window covering [1000, 2000), an 8-byte write at 1996 gives from 1996 and
    // to 2000. So 4 bytes go to window index 996 from index 0 of the written bytes.
    const qint64 from = std::max(offset, m_windowStart);
    const qint64 to = std::min(offset + bytes.size(), windowEnd);
    if (from < to)
        std::memcpy(m_window.data() + (from - m_windowStart), bytes.constData() + (from - offset), to - from);
    // A write past the end raises the length to offset + size; the window itself is not extended.
    m_length = std::max(m_length, offset + bytes.size());
}

void BinaryFile::writeU32(qint64 offset, quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    write(offset, bytes);
}

// Appends at the recorded length, which includes earlier writes through this object.
void BinaryFile::append(const QByteArray &bytes) { write(m_length, bytes); }

// Flushes QFile first, then calls fsync on its descriptor. A closed file is a no-op.
void BinaryFile::sync()
{
    if (!m_file.isOpen())
        return;
    checkFault(FileOp::Sync, m_path);
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0)
        throw makeFailure(ErrorNumber::DeviceIO, QStringLiteral("cannot flush"), m_path,
                          QString::fromLocal8Bit(std::strerror(errno)));
}

// Safe to call more than once, since the destructor calls it too. m_length is kept, so after
// closing, in-bounds reads miss the cleared window and fail in failIo with "the file is closed".
void BinaryFile::close()
{
    m_file.close();
    m_window.clear();
    m_windowStart = 0;
}

// The message names the count, the offset, the current length and the path.
void BinaryFile::failPastEnd(qint64 offset, qint64 count) const
{
    throw makeFailure(ErrorNumber::InputPastEnd,
                      QStringLiteral("cannot read %1 bytes at offset %2 (length %3) of").arg(count).arg(offset).arg(m_length),
                      m_path);
}

void BinaryFile::failIo(const QString &what) const
{
    const QString reason = m_file.isOpen() ? m_file.errorString() : QStringLiteral("the file is closed");
    throw makeFailure(ErrorNumber::DeviceIO, what, m_path, reason);
}

}  // namespace platform
