#pragma once

#include <QSet>
#include <QString>

class clsITunesDB;

// A song location as a key that names one file whatever its spelling: the separators ("\", ":",
// "/") made "/", empty components dropped, letters in lower case (the iPod's FAT32 ignores case).
QString locationKey(const QString &location);

// The keys of every song's location in `db`'s song table, except the songs in `leaving`
// (song-table indices).
QSet<QString> locationKeysOfSongs(clsITunesDB &db, const QSet<qint32> &leaving = {});

// Decides, for a song file an update is about to delete, whether it may: it must be a regular file
// whose real path lies in this iPod's real music folder, must not be one of the iPod's or the
// program's own files, and must not be the file of a song that stays.
class SongFileGuard {
public:
    SongFileGuard(clsITunesDB &db, QSet<QString> keysInUse);

    struct Verdict {
        QString path;     // the file to delete; empty when it is not to be deleted
        QString refusal;  // why it is not deleted (empty: deleted, or simply missing or shared)
        bool shared = false;
    };
    Verdict forLocation(const QString &location) const;

private:
    QString m_root;
    QString m_realRoot;
    QString m_realMusic;
    QSet<QString> m_protected;  // real paths
    QSet<QString> m_keysInUse;
};
