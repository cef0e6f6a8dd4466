#pragma once

#include <QList>
#include <QString>

namespace platform {
class BinaryFile;
}

// The entries of an On-The-Go file: song positions (0-based, file order). Throws RuntimeFailure
// when the count names more entries than the file holds.
QList<quint32> readOnTheGoEntries(platform::BinaryFile &file);

// After songs were removed from the song list, rewrites the On-The-Go file at `path` so that each
// entry still names the same song (positions behind a removed song move down) and entries of
// removed songs are dropped. `removed` holds the removed positions, ascending. The header bytes
// are kept and the count corrected; a file in which nothing moves is left alone. The new file
// replaces the old one in one rename. Throws RuntimeFailure.
void rewriteOnTheGo(const QString &path, const QList<qint32> &removed);
