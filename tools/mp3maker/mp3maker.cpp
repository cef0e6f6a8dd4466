/*
 * Makes small MP3 inputs in two ways: by assembling their bytes directly (silent frames, a Xing
 * header frame, an ID3v2.2 tag) and by driving TagLib, sox and lame on a file. cbrFrames is the
 * base that audioBytes cuts to size and xingStream puts after its header frame. writeTags changes
 * the default text encoding of TagLib's process-wide frame factory for the ID3v2 kinds and sets it
 * back to Latin-1 after saving. writeTone needs the sox and lame programs to be found by name.
 */
#include "tools/mp3maker/mp3maker.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace mp3maker {

namespace {

constexpr int kFrameBytes = 144;  // 144 * 32000 bit/s / 32000 Hz

QByteArray frameHeader()
{
    // Sync, MPEG-1, Layer III, no CRC; 32 kbit/s, 32 kHz, no padding; mono.
    return QByteArray("\xFF\xFB\x18\xC0", 4);
}

QByteArray bigEndian32(quint32 value)
{
    // Most significant byte first: 0x3 becomes 00 00 00 03, because i = 0 shifts by 24.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

TagLib::String tagText(const QString &text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

void appendV22Frame(QByteArray &out, const char *id, const QString &text)
{
    // An empty field writes no frame at all, so the tag holds only the fields that were given.
    if (text.isEmpty())
        return;
    const QByteArray body = QByteArray(1, '\0') + text.toLatin1();  // encoding 0: Latin-1
    out += QByteArray(id, 3);
    // An ID3v2.2 frame size takes three bytes, so the low three of the 32-bit form are kept: title
    // "Hi" has a 3-byte body and the size 00 00 03.
    out += bigEndian32(static_cast<quint32>(body.size())).right(3);
    out += body;
}

void fillTag(TagLib::Tag *tag, const Tags &tags)
{
    tag->setTitle(tagText(tags.title));
    tag->setArtist(tagText(tags.artist));
    tag->setAlbum(tagText(tags.album));
    tag->setGenre(tagText(tags.genre));
}

}  // namespace

QByteArray cbrFrames(int count)
{
    QByteArray frame = frameHeader() + QByteArray(kFrameBytes - 4, '\0');
    return frame.repeated(count);
}

QByteArray audioBytes(qint64 bytes)
{
    // One frame more than whole frames fit, so the truncation always leaves exactly `bytes`: for
    // 300, 300 / 144 = 2, plus 1 makes 3 frames (432 bytes), cut to 300.
    QByteArray frames = cbrFrames(static_cast<int>(bytes / kFrameBytes) + 1);
    frames.truncate(bytes);
    return frames;
}

QByteArray xingStream(quint32 claimedFrames, int realFrames)
{
    // The side information of a mono MPEG-1 frame takes 17 bytes; the Xing header follows it.
    QByteArray first = frameHeader() + QByteArray(17, '\0') + QByteArray("Xing") + bigEndian32(0x3);
    // Flags 0x3 mark both the frame count and the byte count as present; the byte count claims 144
    // per claimed frame, as a constant bit rate would.
    first += bigEndian32(claimedFrames);
    first += bigEndian32(static_cast<quint32>(kFrameBytes) * claimedFrames);
    // Pads the header frame to a full 144 bytes (37 are used here, 107 added), so the first real
    // frame's sync word sits where a reader looks for it.
    first += QByteArray(kFrameBytes - first.size(), '\0');
    return first + cbrFrames(realFrames);
}

QByteArray id3v22Tag(const Id3v22 &tag)
{
    QByteArray frames;
    appendV22Frame(frames, "TT2", tag.title);
    appendV22Frame(frames, "TP1", tag.artist);
    appendV22Frame(frames, "TAL", tag.album);
    appendV22Frame(frames, "TCO", tag.genre);
    appendV22Frame(frames, "TRK", tag.track);
    frames += QByteArray(16, '\0');  // padding
    // "ID3", version 2.0, no flags; the four size bytes follow.
    QByteArray header("ID3\x02\x00\x00", 6);
    const quint32 size = static_cast<quint32>(frames.size());
    // The size leaves out the 10-byte header and is split into 7-bit groups with the top bit
    // clear: 200 frame bytes give 00 00 01 48.
    for (int shift = 21; shift >= 0; shift -= 7)  // sync-safe
        header += static_cast<char>((size >> shift) & 0x7F);
    return header + frames;
}

bool writeTags(const QString &path, TagKind kind, const Tags &tags)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    if (!file.isValid())
        return false;
    TagLib::ID3v2::FrameFactory *factory = TagLib::ID3v2::FrameFactory::instance();
    switch (kind) {
    case TagKind::ID3v1: {
        TagLib::ID3v1::Tag *tag = file.ID3v1Tag(true);
        fillTag(tag, tags);
        // ID3v1 holds a number only: "7/10" is cut to "7", and text that is no number gives 0.
        tag->setTrack(tags.track.section(QLatin1Char('/'), 0, 0).toUInt());
        // StripOthers removes any other kind of tag, so the file ends up with this one only.
        return file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers);
    }
    case TagKind::ID3v23Latin1:
    case TagKind::ID3v23UTF16:
    case TagKind::ID3v24UTF8: {
        const TagLib::String::Type encoding = kind == TagKind::ID3v23Latin1  ? TagLib::String::Latin1
                                              : kind == TagKind::ID3v23UTF16 ? TagLib::String::UTF16
                                                                             : TagLib::String::UTF8;
        // The setters in fillTag make frames in the factory's default encoding, so it is set
        // before them.
        factory->setDefaultTextEncoding(encoding);
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        fillTag(tag, tags);
        if (!tags.track.isEmpty()) {
            // TRCK is added as a text frame so that "7/10" is kept as written; the tag takes
            // ownership of the frame.
            auto *frame = new TagLib::ID3v2::TextIdentificationFrame("TRCK", encoding);
            frame->setText(tagText(tags.track));
            tag->addFrame(frame);
        }
        // UTF-8 is saved as ID3v2.4, because ID3v2.3 has no UTF-8 encoding.
        const bool saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                                     kind == TagKind::ID3v24UTF8 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3);
        factory->setDefaultTextEncoding(TagLib::String::Latin1);
        return saved;
    }
    case TagKind::APE: {
        TagLib::APE::Tag *tag = file.APETag(true);
        fillTag(tag, tags);
        if (!tags.track.isEmpty())
            tag->addValue("TRACK", tagText(tags.track));
        return file.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers);
    }
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool writeTone(const QString &path, double seconds, double leadingSilence)
{
    // The intermediate WAV lives in this folder, which is deleted when the function returns, after
    // lame has read it.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    QStringList sox{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                    QStringLiteral("2"), wav, QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                    QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")};
    if (leadingSilence > 0)
        sox << QStringLiteral("pad") << QString::number(leadingSilence) << QStringLiteral("0");
    // Short-circuit order: lame runs only when the folder is valid and sox exited with 0; a
    // program that cannot be started gives a negative code and so false.
    return dir.isValid() && QProcess::execute(QStringLiteral("sox"), sox) == 0
           && QProcess::execute(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, path}) == 0;
}

}  // namespace mp3maker
