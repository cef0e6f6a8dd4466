#include "toipod/clsTagLibMP3Wrapper.h"

#include "platform/runtimefailure.h"
#include "toipod/headbufferedstream.h"

#include <QFileInfo>

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/wavfile.h>

namespace {

QString toQString(const TagLib::String &text)
{
    return QString::fromStdWString(text.toWString());
}

// TagLib writes its complaints about odd files to standard error; a file it cannot read is
// reported to the user as unreadable instead.
class QuietDebugListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String &) override {}
};

void silenceTagLib()
{
    static QuietDebugListener listener;
    static const bool once = [] {
        TagLib::setDebugListener(&listener);
        return true;
    }();
    (void)once;
}

// The track value as the ID3v2 frame holds it, so that "7/10" reaches getTrack whole.
QString id3v2Track(const TagLib::ID3v2::Tag *id3v2)
{
    if (id3v2 == nullptr)
        return {};
    const TagLib::ID3v2::FrameList &frames = id3v2->frameListMap()["TRCK"];
    if (!frames.isEmpty() && !frames.front()->toString().isEmpty())
        return toQString(frames.front()->toString());
    return {};
}

QString numberOrEmpty(unsigned int number)
{
    return number == 0 ? QString() : QString::number(number);
}

// An MP3 file's track: the ID3v2 frame, then the APE item, then ID3v1's number.
QString rawTrack(TagLib::MPEG::File &file)
{
    if (const QString track = id3v2Track(file.ID3v2Tag()); !track.isEmpty())
        return track;
    if (TagLib::APE::Tag *ape = file.APETag(); ape != nullptr) {
        const TagLib::APE::ItemListMap &items = ape->itemListMap();
        if (const auto item = items.find("TRACK"); item != items.end() && !item->second.toString().isEmpty())
            return toQString(item->second.toString());
    }
    return numberOrEmpty(file.tag()->track());
}

[[noreturn]] void fail(int number, const QString &what, const QString &path)
{
    throw platform::RuntimeFailure(number, what, path);
}

bool hasSuffix(const QString &path, const char *suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

}  // namespace

void clsTagLibMP3Wrapper::setFileName(const QString &filename)
{
    m_filename = filename;
    m_read = false;
    m_values = {};
}

bool clsTagLibMP3Wrapper::isWrapperUsable()
{
    // TagLib is linked into the program: when the program runs, its tag library is there.
    return true;
}

const clsTagLibMP3Wrapper::Values &clsTagLibMP3Wrapper::values()
{
    if (m_read)
        return m_values;
    silenceTagLib();
    if (!QFileInfo(m_filename).isFile())
        fail(platform::ErrorNumber::FileNotFound, QStringLiteral("File not found"), m_filename);
    if (hasSuffix(m_filename, ".m4p"))
        fail(platform::ErrorNumber::PermissionDenied, protectedFileReason(), m_filename);
    HeadBufferedStream stream(m_filename);
    // The extension picks the container. An MP3 stream under another name (a .wav that holds MP3)
    // is still taken, as MP3; an MP4 file is nothing else.
    if (hasSuffix(m_filename, ".m4a") || hasSuffix(m_filename, ".m4b")) {
        readMP4(stream);
    } else if (hasSuffix(m_filename, ".wav") || hasSuffix(m_filename, ".aif") || hasSuffix(m_filename, ".aiff")) {
        try {
            if (hasSuffix(m_filename, ".wav"))
                readWAV(stream);
            else
                readAIFF(stream);
        } catch (const platform::RuntimeFailure &) {
            m_values = {};
            stream.seek(0, TagLib::IOStream::Beginning);
            readMPEG(stream);
        }
    } else {
        readMPEG(stream);
    }
    m_values.head = stream.head();
    m_read = true;
    return m_values;
}

QString clsTagLibMP3Wrapper::protectedFileReason()
{
    return QStringLiteral("protected against copying (FairPlay): the iPod cannot play this copy");
}

void clsTagLibMP3Wrapper::takeCommon(const TagLib::Tag &tag, const TagLib::AudioProperties &audio, AudioFormat format)
{
    if (audio.lengthInMilliseconds() <= 0)
        fail(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("No audio in the file"), m_filename);
    m_values.title = toQString(tag.title());
    m_values.artist = toQString(tag.artist());
    m_values.album = toQString(tag.album());
    m_values.genre = toQString(tag.genre());
    m_values.bitrate = QString::number(audio.bitrate());
    m_values.lengthMs = audio.lengthInMilliseconds();
    m_values.facts = {format, audio.sampleRate()};
}

void clsTagLibMP3Wrapper::readMPEG(TagLib::IOStream &stream)
{
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true, TagLib::AudioProperties::Average);
    // TagLib opens an empty or text file without complaint and finds no stream in it.
    if (!file.isValid() || file.audioProperties() == nullptr)
        fail(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("No MPEG audio in the file"), m_filename);
    takeCommon(*file.tag(), *file.audioProperties(), AudioFormat::MP3);
    m_values.track = rawTrack(file);
}

void clsTagLibMP3Wrapper::readMP4(TagLib::IOStream &stream)
{
    TagLib::MP4::File file(&stream, true, TagLib::AudioProperties::Average);
    const TagLib::MP4::Properties *audio = file.isValid() ? file.audioProperties() : nullptr;
    if (audio == nullptr)
        fail(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("No MP4 audio in the file"), m_filename);
    if (audio->isEncrypted())
        fail(platform::ErrorNumber::PermissionDenied, protectedFileReason(), m_filename);
    AudioFormat format = AudioFormat::AAC;
    switch (audio->codec()) {
    case TagLib::MP4::Properties::AAC: format = AudioFormat::AAC; break;
    case TagLib::MP4::Properties::ALAC: format = AudioFormat::AppleLossless; break;
    default: fail(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("Neither AAC nor Apple Lossless audio in the file"), m_filename);
    }
    takeCommon(*file.tag(), *audio, format);
    // "trkn" holds the track and the number of tracks; the track alone matters here.
    m_values.track = numberOrEmpty(file.tag()->track());
}

void clsTagLibMP3Wrapper::readWAV(TagLib::IOStream &stream)
{
    TagLib::RIFF::WAV::File file(&stream, true, TagLib::AudioProperties::Average);
    if (!file.isValid() || file.audioProperties() == nullptr)
        fail(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("No WAV audio in the file"), m_filename);
    // The iPod plays plain PCM only.
    if (file.audioProperties()->format() != 1)
        fail(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("The WAV file does not hold plain PCM audio"), m_filename);
    // TagLib's tag() of a WAV file is its ID3v2 tag alone; the RIFF INFO chunk fills what that
    // leaves empty.
    takeCommon(*file.ID3v2Tag(), *file.audioProperties(), AudioFormat::WAV);
    m_values.track = id3v2Track(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
    if (file.hasInfoTag()) {
        const TagLib::RIFF::Info::Tag &info = *file.InfoTag();
        const auto fill = [](QString &value, const TagLib::String &text) {
            if (value.isEmpty())
                value = toQString(text);
        };
        fill(m_values.title, info.title());
        fill(m_values.artist, info.artist());
        fill(m_values.album, info.album());
        fill(m_values.genre, info.genre());
        // Writers name the track "ITRK" or "IPRT"; TagLib's track() knows only the latter.
        fill(m_values.track, info.fieldText("ITRK"));
        fill(m_values.track, info.fieldText("IPRT"));
    }
}

void clsTagLibMP3Wrapper::readAIFF(TagLib::IOStream &stream)
{
    TagLib::RIFF::AIFF::File file(&stream, true, TagLib::AudioProperties::Average);
    if (!file.isValid() || file.audioProperties() == nullptr)
        fail(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("No AIFF audio in the file"), m_filename);
    if (file.audioProperties()->isAiffC() && file.audioProperties()->compressionType() != "NONE")
        fail(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("The AIFF file does not hold plain PCM audio"), m_filename);
    takeCommon(*file.tag(), *file.audioProperties(), AudioFormat::AIFF);
    m_values.track = id3v2Track(file.hasID3v2Tag() ? file.tag() : nullptr);
}

QString clsTagLibMP3Wrapper::getTitle() { return values().title; }
QString clsTagLibMP3Wrapper::getArtist() { return values().artist; }
QString clsTagLibMP3Wrapper::getAlbum() { return values().album; }
QString clsTagLibMP3Wrapper::getGenre() { return values().genre; }
QString clsTagLibMP3Wrapper::getBitrate() { return values().bitrate; }
QString clsTagLibMP3Wrapper::getTrack() { return trackBeforeSlash(values().track); }
qint32 clsTagLibMP3Wrapper::getLength() { return millisecondsToSeconds(values().lengthMs); }
AudioFacts clsTagLibMP3Wrapper::getAudioFacts() { return values().facts; }
QByteArray clsTagLibMP3Wrapper::fileHead() { return values().head; }
