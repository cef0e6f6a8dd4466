#pragma once

#include <QString>
#include <QStringList>

// The kinds of music file that go onto the iPod, each as its firmware knows it.
enum class AudioFormat { MP3, AAC, AppleLossless, WAV, AIFF };

// What a tag reader learns of a file beside its tags: the kind of stream and its sample rate.
struct AudioFacts {
    AudioFormat format = AudioFormat::MP3;
    qint32 sampleRate = 0;  // Hz; 0 when the reader gives none
};

// The text the iPod shows as the song's kind ("MPEG audio file", "AAC audio file", ...).
QString audioFormatTypeText(AudioFormat format);

// Whether a file name ends in an extension of a music file the copy takes (.mp3, .m4a, .m4b,
// .wav, .aif, .aiff) or of one it must name as protected (.m4p), any case.
bool isMusicFileName(const QString &name);
// Whether a path names a music file anywhere in it, as a dropped path may (the old rule for
// ".mp3" kept for every extension).
bool containsMusicExtension(const QString &path);

// The filters of the open-file dialog: music files first, then MP3 files alone.
QStringList musicFileDialogFilters();
