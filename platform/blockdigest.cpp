/*
 * Hashes a file as fixed 64 KiB blocks, each hashed with XXH3 at most once and marked done,
 * whatever order the bytes arrive in. feed() takes only the blocks that the given bytes cover from
 * end to end. finish() fetches the missing blocks in runs through its callback, then hashes the
 * array of block hashes, seeded with the file length.
 */
#include "platform/blockdigest.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>

namespace platform {

// The block count rounds up: 150000 bytes make 3 blocks, the last one 18928 bytes long. A negative
// length counts as 0.
BlockDigest::BlockDigest(qint64 fileLength)
    : m_length(std::max<qint64>(fileLength, 0)),
      m_blockHashes(static_cast<size_t>((m_length + kBlockSize - 1) / kBlockSize)),
      m_done(m_blockHashes.size(), false),
      m_remaining(m_blockHashes.size())
{
}

void BlockDigest::feed(qint64 offset, const char *bytes, qint64 size)
{
    if (m_remaining == 0 || size <= 0 || offset < 0)
        return;
    const qint64 end = std::min(offset + size, m_length);
    // The first block is rounded up, so a partly covered leading block is skipped. Example:
    // feed(100000, ..., 40000) starts at block 2 (offset 131072), whose end 196608 is past 140000,
    // so nothing is hashed.
    for (qint64 block = (offset + kBlockSize - 1) / kBlockSize;; ++block) {
        const qint64 start = block * kBlockSize;
        const qint64 blockEnd = std::min(start + kBlockSize, m_length);
        // The file's last block ends at m_length, so a short final block is still taken once the
        // bytes reach the end of the file.
        if (start >= m_length || blockEnd > end)
            break;
        const size_t slot = static_cast<size_t>(block);
        if (!m_done[slot]) {
            m_blockHashes[slot] = XXH3_64bits(bytes + (start - offset), static_cast<size_t>(blockEnd - start));
            m_done[slot] = true;
            --m_remaining;
        }
    }
}

qint64 BlockDigest::nextMissingBlock(qint64 offset) const
{
    if (m_remaining == 0)
        return -1;
    for (size_t slot = static_cast<size_t>(std::max<qint64>(offset, 0) / kBlockSize); slot < m_done.size(); ++slot) {
        if (!m_done[slot])
            return static_cast<qint64>(slot) * kBlockSize;
    }
    return -1;
}

quint64 BlockDigest::finish(const std::function<void(qint64, qint64, char *)> &readBlock)
{
    if (m_remaining > 0) {
        // Runs of missing blocks are read together, 1 MB at most, so the buffer stays small.
        std::vector<char> buffer;
        for (size_t slot = 0; slot < m_done.size();) {
            if (m_done[slot]) {
                ++slot;
                continue;
            }
            size_t last = slot;
            // A run stops at 16 blocks, which is 1 MiB, or at the next block that is already done.
            while (last + 1 < m_done.size() && !m_done[last + 1] && last + 1 - slot < 16)
                ++last;
            const qint64 start = static_cast<qint64>(slot) * kBlockSize;
            const qint64 end = std::min(static_cast<qint64>(last + 1) * kBlockSize, m_length);
            buffer.resize(static_cast<size_t>(end - start));
            readBlock(start, end - start, buffer.data());
            feed(start, buffer.data(), end - start);
            slot = last + 1;
        }
    }
    const quint64 lengthWord = static_cast<quint64>(m_length);
    const quint64 ofBlocks = XXH3_64bits(m_blockHashes.data(), m_blockHashes.size() * sizeof(quint64));
    // Seeding with the length separates files whose block hashes are alike but whose lengths
    // differ; an empty file hashes an empty array.
    return XXH3_64bits_withSeed(&ofBlocks, sizeof ofBlocks, lengthWord);
}

// feed() covers every block here, so the callback is never needed and does nothing.
quint64 digestOfBytes(const QByteArray &bytes)
{
    BlockDigest digest(bytes.size());
    digest.feed(0, bytes.constData(), bytes.size());
    return digest.finish([](qint64, qint64, char *) {});
}

}  // namespace platform
