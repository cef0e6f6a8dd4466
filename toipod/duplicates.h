#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

class clsITunesDB;
struct NewSong;

// Why a new song counts as a duplicate; None when it does not.
enum class DuplicateOf { None, OnIPod, InList };

// Finds songs that are on the iPod already or were seen before in the same list: the same title,
// artist and album (case and surrounding spaces aside) with lengths at most 2 s apart, or the same
// size and the same first 64 KB. The iPod's songs are indexed once by a hash of their tags and by
// size, without copying their texts; a file's first 64 KB are read only when another song has its
// size, and a song file on the iPod never through a symbolic link.
class DuplicateFinder {
public:
    // `db` must outlive the finder and not be read again meanwhile.
    explicit DuplicateFinder(clsITunesDB &db);

    // Checks `song` against the iPod and the songs checked before, then remembers it.
    DuplicateOf check(const NewSong &song);

    // "already on the iPod", "already in the list".
    static QString describe(DuplicateOf kind);

private:
    struct TagEntry {
        quint64 hash;
        qint32 length;
        qint32 song;  // the iPod's song index
    };
    struct ListEntry {
        qint32 length;
        QString title, artist, album;
    };

    bool iPodHasSameTags(quint64 hash, const NewSong &song) const;
    // The content key of the iPod's songs of this size, read once.
    void readIPodFilesOfSize(qint64 size);
    // The size and a 64-bit hash of the first 64 KB; {0, 0} when the file cannot be read.
    static std::pair<qint64, size_t> contentKey(qint64 size, const QString &realPath);

    clsITunesDB &m_db;
    QString m_root;
    std::vector<TagEntry> m_ipodTags;                   // sorted by hash
    std::vector<std::pair<qint64, qint32>> m_ipodSizes;  // (size, song index), sorted
    QHash<qint64, bool> m_ipodSizesRead;
    QHash<quint64, QList<ListEntry>> m_listTags;
    // The sizes of the list's songs, with the path of the first song of each until a second comes
    // and both are read (then empty).
    QHash<qint64, QString> m_listSizes;
    QHash<std::pair<qint64, size_t>, bool> m_byContent;  // seen, and whether the first was on the iPod
};
