#pragma once

#include <QString>

namespace platform {
class BinaryFile;
}

// The folder and file helpers shared by the database's writers and the copies to and from the iPod.

// Creates every missing folder along `path` up to its last "/" (the text after it, a file name,
// is not created).
void createFolders(const QString &path);

// Copies `count` bytes from the 1-based position `sourcePos` of `source` to the 1-based position
// `destPos` of `destination`, in pieces of at most 65000 bytes. Nothing happens for count <= 0.
void copyFileBlock(platform::BinaryFile &source, platform::BinaryFile &destination, qint64 sourcePos, qint64 destPos,
                   qint64 count);
