#pragma once

#include <QString>

// The type texts the iPod shows as a song's kind (string record 6): the one home of these words,
// for the tag reader that names a file's kind and the writer that decides by it.
namespace songtypetext {
inline const QString kMP3 = QStringLiteral("MPEG audio file");
inline const QString kAAC = QStringLiteral("AAC audio file");
inline const QString kLossless = QStringLiteral("Apple Lossless audio file");
inline const QString kWAV = QStringLiteral("WAV audio file");
inline const QString kAIFF = QStringLiteral("AIFF audio file");
}  // namespace songtypetext

// How a song file's kind is told to the iPod: the extension its copy carries, and the header fields
// the firmware picks the decoder by.
struct SongFileKind {
    QString extension;       // lower case, without the dot: "mp3", "m4a", "wav", "aiff"...
    QString typeText;        // string record 6: "MPEG audio file", "AAC audio file"...
    quint32 filetypeMarker;  // the extension in capitals as four characters, "MP3 " = 0x4d503320
    quint8 type2;            // 1 for MP3, 0 for every other kind
    quint16 unk126;          // 0xffff for compressed MP3 and AAC, 0 for lossless and PCM
    quint16 unk144;          // 0x000c for MP3, 0x0033 for AAC, 0 for lossless and PCM
};

// The kind of a queued song from the type text the tag reader gave ("AAC audio file"...) and its
// source file's name: the copy's extension follows the kind (an MP3 stream named .wav lands as
// .mp3), keeping the source's .m4b or .aif. An empty type text takes the kind the source's
// extension names; anything else counts as MP3, the one kind the program took before.
SongFileKind songFileKind(const QString &sourcePath, const QString &typeText);
