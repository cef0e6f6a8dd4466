#pragma once

#include "toipod/mp3tagreader.h"

namespace TagLib {
class AudioProperties;
class IOStream;
class Tag;
}  // namespace TagLib

// The tag reader over TagLib, for MP3 (ID3v2, APE, ID3v1), AAC and Apple Lossless in MP4 (.m4a,
// .m4b: the MP4 atoms), WAV (RIFF INFO and ID3v2) and AIFF (ID3v2); the extension picks the
// container. TagLib is linked into the program, so it is always usable. The file is opened once per
// name: the first getter reads every value, the others answer from that read, and the file's head
// is kept for the duplicate check.
class clsTagLibMP3Wrapper : public IMP3TagReader {
public:
    void setFileName(const QString &filename) override;
    bool isWrapperUsable() override;

    QString getTitle() override;
    QString getArtist() override;
    QString getAlbum() override;
    QString getGenre() override;
    QString getBitrate() override;
    QString getTrack() override;
    qint32 getLength() override;
    AudioFacts getAudioFacts() override;
    QByteArray fileHead() override;

    // Why a protected (FairPlay) file is not copied.
    static QString protectedFileReason();

private:
    struct Values {
        QString title;
        QString artist;
        QString album;
        QString genre;
        QString bitrate;
        QString track;
        qint64 lengthMs = 0;
        AudioFacts facts;
        QByteArray head;
    };

    // Reads the file when it has not been read since setFileName; throws RuntimeFailure when it
    // cannot be opened, holds no audio the iPod plays, or is protected.
    const Values &values();
    void readMPEG(TagLib::IOStream &stream);
    void readMP4(TagLib::IOStream &stream);
    void readWAV(TagLib::IOStream &stream);
    void readAIFF(TagLib::IOStream &stream);
    // The values every container gives alike; throws when the file has no audio to play.
    void takeCommon(const TagLib::Tag &tag, const TagLib::AudioProperties &audio, AudioFormat format);

    QString m_filename;
    bool m_read = false;
    Values m_values;
};
