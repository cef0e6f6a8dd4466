#pragma once

#include <QString>

#include <optional>

class clsITunesDB;
namespace platform {
class BinaryFile;
}

// The one database object of the run, shared by everything that reads or updates the iPod.
extern clsITunesDB *currentITunesDB;

// Seconds as hh:mm:ss, each field at least two digits: 245 gives 00:04:05, 100 hours 100:00:00.
QString formatHMS(qint64 secs);

// The iPod's root folder, derived from the program's folder (see platform/ipodroot.h), with or
// without a trailing "/" ("/" itself keeps it).
QString getIPodRoot(bool withTrailingBackslash);
// Fixes the iPod root, in place of the one derived from the program's folder (command line
// --ipod, tests). An empty text restores the derivation.
void setIPodRoot(const QString &root);

// True when the program's folder lies on a network file system.
bool runningFromShare();
// Tests only: makes runningFromShare() answer `value`; std::nullopt restores the real answer.
void setRunningFromShareOverride(std::optional<bool> value);

// Creates every missing folder along `path` up to its last "/" (the text after it, a file name,
// is not created).
void createFolders(const QString &path);

// Copies `count` bytes from the 1-based position `sourcePos` of `source` to the 1-based position
// `destPos` of `destination`, in pieces of at most 65000 bytes. Nothing happens for count <= 0.
void copyFileBlock(platform::BinaryFile &source, platform::BinaryFile &destination, qint64 sourcePos, qint64 destPos,
                   qint64 count);

// A size in megabytes held to one decimal, in its shortest decimal form: 3.4, 4, 0.
QString formatMegabytes(double megabytes);
