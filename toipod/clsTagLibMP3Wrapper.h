#pragma once

#include "toipod/mp3tagreader.h"

// The tag reader over TagLib. TagLib is linked into the program, so it is always usable. The file
// is opened once per name: the first getter reads every value, the others answer from that read.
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

private:
    struct Values {
        QString title;
        QString artist;
        QString album;
        QString genre;
        QString bitrate;
        QString track;
        qint64 lengthMs = 0;
    };

    // Reads the file when it has not been read since setFileName; throws RuntimeFailure when it
    // cannot be opened or holds no MPEG audio.
    const Values &values();

    QString m_filename;
    bool m_read = false;
    Values m_values;
};
