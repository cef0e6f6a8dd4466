#pragma once

// Small MP3 files for the tests and the benchmarks: MPEG audio frames made byte by byte (so their
// length is exact), an ID3v2.2 tag (which TagLib reads but does not write), tags written with
// TagLib in each ID3 version and text encoding and as APE, and real tones encoded by sox and lame.

#include <QByteArray>
#include <QString>

namespace mp3maker {

// `count` frames of MPEG-1 Layer III, 32 kHz mono at 32 kbit/s: 144 bytes and 36 ms each, silent.
// Without a VBR header, a reader takes the length from the size: count * 36 ms.
QByteArray cbrFrames(int count);

// Exactly `bytes` bytes of those frames (the last one cut short): the smallest file a tag reader
// takes for MPEG audio, of any size.
QByteArray audioBytes(qint64 bytes);

// One frame carrying a Xing header that claims `claimedFrames` frames of the stream above,
// followed by `realFrames` real ones: a long play length in a small file.
QByteArray xingStream(quint32 claimedFrames, int realFrames);

// An ID3v2.2 tag (three-letter frames, Latin-1 texts) to put in front of the frames.
struct Id3v22 {
    QString title, artist, album, genre, track;
};
QByteArray id3v22Tag(const Id3v22 &tag);

enum class TagKind {
    ID3v1,
    ID3v23Latin1,
    ID3v23UTF16,
    ID3v24UTF8,
    APE,
};

struct Tags {
    QString title, artist, album, genre;
    QString track;  // as the tag stores it, "7/10" included (ID3v1 keeps the number only)
};

// Writes `tags` into the MP3 file at `path` as `kind`, and no other tag. False when TagLib fails.
bool writeTags(const QString &path, TagKind kind, const Tags &tags);

// Writes to `path` an MP3 (128 kbit/s, 44.1 kHz stereo) of `leadingSilence` seconds of silence and
// then `seconds` of a 440 Hz tone at half of full scale, made with sox and lame. False when either fails.
bool writeTone(const QString &path, double seconds, double leadingSilence = 0);

}  // namespace mp3maker
