#pragma once

#include "toipod/audioformat.h"

#include <QByteArray>
#include <QString>

class IMP3TagReader;

// The facts of one music file on this computer, as the import list shows them and the copy run
// records them. The numbers have the widths the iPod's database stores, so a nine-hour audiobook
// is no harder to read than a song.
class clsMP3File {
public:
    QString Title;   // never empty after a successful read: the file's name when it has no title
    QString Artist;
    QString Album;
    QString Genre;
    qint32 Track = 0;    // 0 when none
    qint32 bitrate = 0;  // kbit/s
    qint32 length = 0;   // whole seconds
    qint64 filesize = 0; // bytes
    AudioFacts facts;    // the stream's kind and sample rate
    QByteArray head;     // the file's first bytes as the reader saw them (filehead.h); may be empty
    // After a failed read of a file that is readable but must not be copied (protected): why.
    // Empty for a file that simply cannot be read.
    QString unreadableReason;

    // Fills the fields from the file through TagLib; false when the file can't be read (missing,
    // no audio the iPod plays, protected, a track or bit rate that is not a whole number).
    bool getInfo(const QString &filename);
    // The same through another reader.
    bool getInfo(const QString &filename, IMP3TagReader &reader);
};
