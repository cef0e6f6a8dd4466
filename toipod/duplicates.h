#pragma once

#include "toipod/songkeyindex.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

class clsITunesDB;
struct NewSong;

// Why a new song counts as a duplicate; None when it does not.
enum class DuplicateOf { None, OnIPod, InList };

// Finds songs that are on the iPod already or were seen before in the same list: the same title,
// artist and album (case and surrounding spaces aside) with lengths at most 2 s apart, or the same
// size and the same first 64 KB. The iPod's songs are indexed once by a hash of their title and by
// size, without copying their texts; a file's first 64 KB are looked at only when another song has
// its size (the tag reader keeps them, so a new file is not read twice), hashed whole only when
// another head of that size starts alike, and a song file on the iPod is never read through a
// symbolic link.
class DuplicateFinder {
public:
    // `db` must outlive the finder and not be read again meanwhile.
    explicit DuplicateFinder(clsITunesDB &db);

    // Checks `song` against the iPod and the songs checked before, then remembers it. `head` is
    // the file's head as its tag reader kept it (filehead.h); without it the file is read again
    // when its head is needed.
    DuplicateOf check(const NewSong &song, const QByteArray &head = {});

    // "already on the iPod", "already in the list".
    static QString describe(DuplicateOf kind);

private:
    struct ListEntry {
        qint32 length;
        QString title, artist, album;
    };

    // (size, hash of a head or of its first 4 KB).
    using ContentKey = std::pair<qint64, size_t>;

    bool iPodHasSameTags(quint64 hash, const NewSong &song) const;
    // Hashes the heads of the iPod's songs of this size, read once.
    void readIPodFilesOfSize(qint64 size);
    // Remembers a head as seen, on the iPod or in the list.
    void rememberContent(qint64 size, const QByteArray &head, bool onIPod);
    // Hashes the whole head of the song that waits under `start`, if one does.
    void settle(const ContentKey &start);
    static ContentKey startKey(qint64 size, const QByteArray &head);
    static ContentKey contentKey(qint64 size, const QByteArray &head);
    // The file's first 64 KB (fewer for a smaller file); empty when they cannot be read.
    static QByteArray readHead(qint64 size, const QString &realPath);

    clsITunesDB &m_db;
    QString m_root;
    SongKeyIndex m_ipodTags;   // by a hash of the title
    SongKeyIndex m_ipodSizes;  // by size in bytes
    QSet<qint64> m_ipodSizesRead;
    QHash<quint64, QList<ListEntry>> m_listTags;
    // The sizes of the list's songs, with the path of the first song of each until a second comes
    // and both are read (then empty).
    QHash<qint64, QString> m_listSizes;
    // The heads seen by their first 4 KB, with the path of a song whose whole head is not hashed
    // yet (empty once it is).
    QHash<ContentKey, QString> m_byStart;
    QHash<ContentKey, bool> m_byContent;  // whole heads seen, and whether the first was on the iPod
};
