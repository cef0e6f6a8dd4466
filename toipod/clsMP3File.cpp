#include "toipod/clsMP3File.h"

#include "platform/runtimefailure.h"
#include "toipod/clsTagLibMP3Wrapper.h"

#include <QFileInfo>

namespace {

// The widths of the database's fields: a song record holds its size in 32 bits, its length in
// milliseconds in 32 bits, and the bit rate as the song table keeps it.
constexpr qint64 kLargestFileSize = 0xFFFFFFFFLL;
constexpr qint32 kLongestLength = static_cast<qint32>(0xFFFFFFFFLL / 1000);
constexpr qint32 kHighestBitrate = 0x7FFF;

}  // namespace

bool clsMP3File::getInfo(const QString &filename)
{
    clsTagLibMP3Wrapper reader;
    return getInfo(filename, reader);
}

bool clsMP3File::getInfo(const QString &filename, IMP3TagReader &reader)
{
    try {
        reader.setFileName(filename);
        const QFileInfo info(filename);
        if (!info.isFile())
            return false;
        filesize = info.size();
        if (filesize > kLargestFileSize)
            return false;
        Title = reader.getTitle();
        Artist = reader.getArtist();
        Album = reader.getAlbum();
        Genre = reader.getGenre();
        bool ok = false;
        Track = reader.getTrack().trimmed().toInt(&ok);
        if (!ok)
            return false;
        bitrate = reader.getBitrate().trimmed().toInt(&ok);
        if (!ok || bitrate < 0 || bitrate > kHighestBitrate)
            return false;
        length = reader.getLength();
        if (length < 0 || length > kLongestLength)
            return false;
        facts = reader.getAudioFacts();
        head = reader.fileHead();
        if (Title.isEmpty())
            Title = info.fileName();
        return true;
    } catch (const platform::RuntimeFailure &failure) {
        if (failure.number() == platform::ErrorNumber::PermissionDenied)
            unreadableReason = failure.description();
        return false;
    }
}
