#pragma once

#include <QString>

// One song: read from the database, or queued to be added to it.
struct clsSong {
    QString Title;     // string record 1
    QString Artist;    // 4
    QString Album;     // 3
    QString Genre;     // 5
    QString Comment;   // 8
    QString fileType;  // 6, e.g. "MPEG audio file"; queued: the kind the tag reader found
    // Read from the database: the file's path below the iPod root with backslashes and a leading
    // backslash (\iPod_Control\Music\F03\ABCD.mp3). Queued to be added: the source file's full path.
    QString filename;
    quint32 ID = 0;             // unique key (unsigned 32-bit); 0 while the song is being removed
    qint32 index = 0;           // own slot in the song table
    qint32 iTunesDBOffset = 0;  // 1-based position of the record in the database file
    qint32 entryLength = 0;     // length of the record with its string records
    qint64 filesize = 0;        // the file's size in bytes (songMegabytes gives what is shown)
    qint32 length = 0;          // seconds
    QString lengthMinsSecs;     // formatHMS(length)
    qint32 trackNbr = 0;
    qint16 bitrate = 0;         // kbit/s, queued songs only
    qint32 sampleRate = 0;      // Hz, queued songs only; 0 when unknown
    quint64 dbid = 0;           // read: the 64-bit database ID (0 in headers too short to hold one)
    qint16 rating = 0;          // 0 to 5 stars
    QString displayedRating;    // "*** (3)"; " (0)" for none
};
