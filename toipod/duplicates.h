#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class clsITunesDB;
struct NewSong;

// Why a new song counts as a duplicate; None when it does not.
enum class DuplicateOf { None, OnIPod, InList };

// Finds songs that are on the iPod already or were seen before in the same list: the same title,
// artist and album (case aside) with lengths at most 2 s apart, or the same size and the same first
// 64 KB. The iPod's songs are indexed once; a song file on the iPod is read only when a new song
// has its size, at most once, and never through a symbolic link.
class DuplicateFinder {
public:
    explicit DuplicateFinder(clsITunesDB &db);

    // Checks `song` against the iPod and the songs checked before, then remembers it.
    DuplicateOf check(const NewSong &song);

    // "already on the iPod", "already in the list".
    static QString describe(DuplicateOf kind);

private:
    struct Known {
        qint32 length = 0;
        bool onIPod = false;
    };

    // The size and a digest of the first 64 KB of a file; empty when it cannot be read.
    static QByteArray contentKey(qint64 size, const QString &realPath);

    QString m_root;
    QHash<QString, QList<Known>> m_byTags;
    // The iPod's song locations by size, until a new song of that size makes them read.
    QHash<qint64, QStringList> m_unreadIPodFilesBySize;
    // Content keys seen, and whether the first was on the iPod.
    QHash<QByteArray, bool> m_byContent;
};
