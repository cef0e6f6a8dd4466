#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <memory>

namespace platform {

class BlockDigest;

// Chunk tags ("mhit", "mhod", ...) are ASCII letters, compared without regard to case.
inline bool sameTag(const char *bytes, const char tag[4])
{
    if (std::memcmp(bytes, tag, 4) == 0)  // files write them as we name them, in lower case
        return true;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(bytes[0]) == lower(tag[0]) && lower(bytes[1]) == lower(tag[1]) && lower(bytes[2]) == lower(tag[2])
        && lower(bytes[3]) == lower(tag[3]);
}

// Positioned, bounded access to a binary file. Offsets are 0-based. Reads go through a window
// buffer, so a forward pass of small reads costs few system calls. Every read is checked against
// the file's length: reading past the end throws RuntimeFailure(InputPastEnd) naming the offset and
// the file, and nothing is ever sized by a count that was not checked first.
class BinaryFile {
public:
    enum class Mode {
        Read,       // existing file, read only
        ReadWrite,  // existing file, read and write
        Create,     // new or truncated file, read and write
    };

    // Throws RuntimeFailure: PathNotFound when the folder is missing, FileNotFound when the file
    // is missing (Read, ReadWrite), PathFileAccess/PermissionDenied when it cannot be opened.
    // The window is small enough to stay in the processor's cache while it is filled, hashed and
    // read, and a file opened for a look at its header costs little.
    BinaryFile(const QString &path, Mode mode, qint64 windowSize = 256 * 1024);
    ~BinaryFile();
    BinaryFile(const BinaryFile &) = delete;
    BinaryFile &operator=(const BinaryFile &) = delete;

    QString path() const { return m_path; }
    qint64 length() const;

    QByteArray read(qint64 offset, qint64 count);
    // A pointer to `count` bytes at `offset`, valid until the next call on this object.
    // `count` must not exceed the window size.
    const char *peek(qint64 offset, qint64 count)
    {
        // The reader's many small peeks mostly land in the window, which never reaches past the end.
        if (offset >= m_windowStart && count >= 0 && count <= m_windowStart + m_window.size() - offset)
            return m_window.constData() + (offset - m_windowStart);
        return peekOutsideWindow(offset, count);
    }
    quint8 readU8(qint64 offset);
    quint16 readU16(qint64 offset);
    quint32 readU32(qint64 offset);
    // True when the 4 bytes at `offset` exist and equal `tag` without regard to case.
    bool hasTagAt(qint64 offset, const char tag[4])
    {
        // The common case, checked inline: the tag in the window, in the same case.
        if (offset >= m_windowStart && 4 <= m_windowStart + m_window.size() - offset
            && std::memcmp(m_window.constData() + (offset - m_windowStart), tag, 4) == 0)
            return true;
        return hasTagAnyCase(offset, tag);
    }

    void write(qint64 offset, const QByteArray &bytes);
    void writeU32(qint64 offset, quint32 value);
    void append(const QByteArray &bytes);

    // From now on every byte read is also taken into a digest of the whole file; finishDigest()
    // reads what was not read and returns it. Two files of the same length and digest hold the
    // same bytes (short of a deliberate collision of a 64-bit hash).
    void trackDigest();
    quint64 finishDigest();

    // Flushes Qt's and the system's buffers to the disk (fsync).
    void sync();
    void close();

private:
    const char *peekOutsideWindow(qint64 offset, qint64 count);
    bool hasTagAnyCase(qint64 offset, const char tag[4]);
    void fill(qint64 offset, qint64 count);
    [[noreturn]] void failPastEnd(qint64 offset, qint64 count) const;
    [[noreturn]] void failIo(const QString &what) const;

    QString m_path;
    QFile m_file;
    qint64 m_windowSize;
    QByteArray m_window;
    qint64 m_windowStart = 0;
    qint64 m_length = 0;
    std::unique_ptr<BlockDigest> m_digest;
};

}  // namespace platform
