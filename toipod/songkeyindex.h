#pragma once

#include <QtGlobal>

#include <vector>

// The iPod's songs grouped by a 64-bit key (a hash of their tags, or their size), built in one
// pass without a sort or an allocation per song: a chain through the songs per bucket.
class SongKeyIndex {
public:
    explicit SongKeyIndex(qsizetype expectedSongs);

    void add(quint64 key, qint32 song);

    // Calls `visit(song)` for every song added with `key`, until it returns true; whether one did.
    template<typename Visit>
    bool anyOf(quint64 key, Visit visit) const
    {
        for (qint32 at = m_first[bucketOf(key)]; at >= 0; at = m_entries[static_cast<size_t>(at)].next) {
            const Entry &entry = m_entries[static_cast<size_t>(at)];
            if (entry.key == key && visit(entry.song))
                return true;
        }
        return false;
    }

    bool contains(quint64 key) const
    {
        return anyOf(key, [](qint32) { return true; });
    }

private:
    struct Entry {
        quint64 key;
        qint32 song;
        qint32 next;  // the next entry of the same bucket, -1 at the end
    };

    size_t bucketOf(quint64 key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> m_shift); }

    int m_shift = 63;
    std::vector<qint32> m_first;  // per bucket: its last added entry, -1 when empty
    std::vector<Entry> m_entries;
};
