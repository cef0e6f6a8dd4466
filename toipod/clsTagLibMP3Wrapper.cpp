#include "toipod/clsTagLibMP3Wrapper.h"

#include "platform/runtimefailure.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/apetag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tdebuglistener.h>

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

// The track value as the tag holds it, so that "7/10" reaches getTrack whole: the ID3v2 frame,
// then the APE item, then ID3v1's number.
QString rawTrack(TagLib::MPEG::File &file)
{
    if (TagLib::ID3v2::Tag *id3v2 = file.ID3v2Tag(); id3v2 != nullptr) {
        const TagLib::ID3v2::FrameList &frames = id3v2->frameListMap()["TRCK"];
        if (!frames.isEmpty() && !frames.front()->toString().isEmpty())
            return toQString(frames.front()->toString());
    }
    if (TagLib::APE::Tag *ape = file.APETag(); ape != nullptr) {
        const TagLib::APE::ItemListMap &items = ape->itemListMap();
        if (const auto item = items.find("TRACK"); item != items.end() && !item->second.toString().isEmpty())
            return toQString(item->second.toString());
    }
    const unsigned int number = file.tag()->track();
    return number == 0 ? QString() : QString::number(number);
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
        throw platform::RuntimeFailure(platform::ErrorNumber::FileNotFound, QStringLiteral("File not found"), m_filename);
    const QByteArray name = QFile::encodeName(m_filename);
    TagLib::MPEG::File file(name.constData(), true, TagLib::AudioProperties::Average);
    if (!file.isValid())
        throw platform::RuntimeFailure(platform::ErrorNumber::PathFileAccess, QStringLiteral("Cannot open the file"),
                                       m_filename);
    // TagLib opens an empty or text file without complaint and finds no stream in it.
    const TagLib::MPEG::Properties *audio = file.audioProperties();
    if (audio == nullptr || audio->lengthInMilliseconds() <= 0)
        throw platform::RuntimeFailure(platform::ErrorNumber::InvalidFileFormat, QStringLiteral("No MPEG audio in the file"),
                                       m_filename);
    const TagLib::Tag *tag = file.tag();
    m_values.title = toQString(tag->title());
    m_values.artist = toQString(tag->artist());
    m_values.album = toQString(tag->album());
    m_values.genre = toQString(tag->genre());
    m_values.bitrate = QString::number(audio->bitrate());
    m_values.track = rawTrack(file);
    m_values.lengthMs = audio->lengthInMilliseconds();
    m_read = true;
    return m_values;
}

QString clsTagLibMP3Wrapper::getTitle() { return values().title; }
QString clsTagLibMP3Wrapper::getArtist() { return values().artist; }
QString clsTagLibMP3Wrapper::getAlbum() { return values().album; }
QString clsTagLibMP3Wrapper::getGenre() { return values().genre; }
QString clsTagLibMP3Wrapper::getBitrate() { return values().bitrate; }
QString clsTagLibMP3Wrapper::getTrack() { return trackBeforeSlash(values().track); }
qint32 clsTagLibMP3Wrapper::getLength() { return millisecondsToSeconds(values().lengthMs); }
