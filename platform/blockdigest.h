#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace platform {

// A fast (non-cryptographic) digest of a whole file that can be fed in any order: the file is
// cut into fixed blocks, each hashed once when some read covers it whole; finish() reads and
// hashes the blocks no read covered. So a reader that jumps about still pays for each byte about
// once.
class BlockDigest {
public:
    explicit BlockDigest(qint64 fileLength);

    // `bytes` are the file's `size` bytes from `offset`.
    void feed(qint64 offset, const char *bytes, qint64 size);
    // `readBlock(offset, size, buffer)` fills `buffer` with the file's bytes; it throws on failure.
    quint64 finish(const std::function<void(qint64 offset, qint64 size, char *buffer)> &readBlock);
    // Where the first block at or after `offset` that no feed covered starts; -1 when there is none.
    qint64 nextMissingBlock(qint64 offset) const;

    static constexpr qint64 kBlockSize = 64 * 1024;

private:
    qint64 m_length;
    std::vector<quint64> m_blockHashes;
    std::vector<bool> m_done;
    size_t m_remaining;
};

// The digest BlockDigest gives for a file holding `bytes`.
quint64 digestOfBytes(const QByteArray &bytes);

}  // namespace platform
