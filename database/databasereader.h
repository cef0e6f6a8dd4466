#pragma once

#include "database/clsITunesDB.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>

namespace platform {
class BinaryFile;
}

// Reads the database file into a clsITunesDB. It walks the chunks by their own header and total
// lengths (databases come with 104-, 188- and 244-byte headers and song records of many sizes),
// finds the song and playlist sections by type, and checks every length and count against the
// file before it uses it: a damaged file ends the read with a RuntimeFailure, never a crash.
class DatabaseReader {
public:
    DatabaseReader(clsITunesDB &db, platform::BinaryFile &file);
    void read();

private:
    struct Chunk {
        qint64 offset = 0;
        qint64 headerLength = 0;
        quint32 lengthOrCount = 0;  // total length, or the entry count of a list header
    };
    struct StringRecord {
        qint32 type = 0;
        qint64 length = 0;
    };

    void readHeader();
    void readSections();
    void readSongs(const DatabaseSection &section);
    qint64 readSongRecord(qint64 offset, qint64 sectionEnd, qint32 slot);
    void readPlaylists(const DatabaseSection &section);
    qint64 readPlaylist(qint64 offset, qint64 sectionEnd, qint32 slot);
    void readItems(clsPlaylist &playlist, qint64 offset, qint64 playlistEnd, quint32 itemCount);

    Chunk chunkAt(qint64 offset, const char tag[4], qint64 minHeaderLength, qint64 end);
    StringRecord stringRecordAt(qint64 offset, qint64 end);
    // `shared`: the text is one many songs have (artist, album...): decoded once per read and shared.
    QString stringText(qint64 offset, const StringRecord &record, bool shared = false);
    [[noreturn]] void fail(qint64 offset, const QString &what) const;

    clsITunesDB &m_db;
    platform::BinaryFile &m_file;
    qint64 m_fileLength = 0;
    quint32 m_highestSongID = 0;  // of the songs read so far
    // The shared texts met so far, by string record type and encoding, keyed by their bytes.
    std::array<QHash<QByteArray, QString>, 2 * 9> m_sharedTexts;
    // Songs of the same length share its hh:mm:ss text.
    QHash<qint32, QString> m_lengthTexts;
};
