#pragma once

#include <QByteArray>
#include <QSet>

// A raw playlist record (header, string records, items) without the items that name one of
// `songIDs`: their string records go with them, the record's length and item count are corrected,
// every other byte stays as it was.
QByteArray withoutItemsOfSongs(const QByteArray &playlistRecord, const QSet<quint32> &songIDs);
