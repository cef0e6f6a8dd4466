#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {
class BinaryFile;
}

// The entries of an On-The-Go file: song positions (0-based, file order). Throws RuntimeFailure
// when the count names more entries than the file holds.
QList<quint32> readOnTheGoEntries(platform::BinaryFile &file);

// After songs were removed from the song list, the On-The-Go file at `path` as it is to be, so that
// each entry still names the same song (positions behind a removed song move down) and entries of
// removed songs are dropped; the header bytes are kept and the count corrected. `removed` holds the
// removed positions, ascending. nullopt when there is no such file or nothing in it moves. Throws
// RuntimeFailure when it cannot be read.
std::optional<QByteArray> onTheGoAfterRemoval(const QString &path, const QList<qint32> &removed);
