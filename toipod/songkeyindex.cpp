#include "toipod/songkeyindex.h"

SongKeyIndex::SongKeyIndex(qsizetype expectedSongs)
{
    // At least twice as many buckets as songs, a power of two, so chains stay short.
    int bits = 1;
    while ((qsizetype(1) << bits) < 2 * expectedSongs)
        ++bits;
    m_shift = 64 - bits;
    m_first.assign(size_t(1) << bits, -1);
    m_entries.reserve(static_cast<size_t>(expectedSongs));
}

void SongKeyIndex::add(quint64 key, qint32 song)
{
    const size_t bucket = bucketOf(key);
    m_entries.push_back({key, song, m_first[bucket]});
    m_first[bucket] = static_cast<qint32>(m_entries.size() - 1);
}
