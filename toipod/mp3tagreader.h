#pragma once

#include "toipod/audioformat.h"

#include <QByteArray>
#include <QString>

// What the program asks of a music file's tag reader: the operations it has always had, one value
// per key, and the stream's kind.
// The getters answer about the file named by the last setFileName; a file that cannot be read
// (missing, no audio stream it knows, protected) makes them throw platform::RuntimeFailure, which getInfo takes for
// "couldn't be read". Tests put a double behind it for the reader's unusable path.
class IMP3TagReader {
public:
    virtual ~IMP3TagReader() = default;

    virtual void setFileName(const QString &filename) = 0;
    // Whether the library behind the reader can do its work at all.
    virtual bool isWrapperUsable() = 0;

    // Empty when the file has no such value.
    virtual QString getTitle() = 0;
    virtual QString getArtist() = 0;
    virtual QString getAlbum() = 0;
    virtual QString getGenre() = 0;
    // The stream's bit rate in kbit/s as text; empty when the reader gives none.
    virtual QString getBitrate() = 0;
    // The track number as text, cut before its first "/" (3/12 gives 3); "0" when there is none.
    virtual QString getTrack() = 0;
    // The play length in whole seconds, the milliseconds rounded to the nearest (halves to even).
    virtual qint32 getLength() = 0;
    // The kind of stream and its sample rate. A reader that knows MP3 alone and no sample rate
    // keeps this answer.
    virtual AudioFacts getAudioFacts() { return {}; }
    // The file's first bytes as the read saw them (filehead.h), for the duplicate check; empty
    // when the reader keeps none, and the check reads them itself.
    virtual QByteArray fileHead() { return {}; }
};

// Milliseconds to whole seconds, halves to the even neighbour: 215500 gives 216, 214500 gives 214.
qint32 millisecondsToSeconds(qint64 milliseconds);

// A track value as the reader answers it: cut before the first "/", empty giving "0".
QString trackBeforeSlash(const QString &track);
