#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of the playlist table.
struct clsPlaylist {
    QString Title;
    QList<qint32> songs;        // song-table indices, in playlist order; repeats allowed
    qint32 iTunesDBOffset = 0;  // slot 0 only: 1-based position of the master playlist record
    qint32 sizeBytes = 0;       // slot 0 only: length of the master playlist record
    qint32 totalLength = 0;     // seconds
    qint32 totalFileSize = 0;   // whole megabytes, rounded after each song
    bool useDataBuffer = false; // "Podcasts": written back from the raw record
    QByteArray dataBuffer;      // the raw record, with its string records and items
};
