// Reading MP3 files: the tags in every ID3 version and encoding and in APE, the stream's bit rate
// and length, and the files that cannot be read.
#include "common/format.h"
#include "toipod/clsMP3File.h"
#include "toipod/clsTagLibMP3Wrapper.h"
#include "toipod/mp3tagreader.h"
#include "tests/support/testutil.h"
#include "tools/mp3maker/mp3maker.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using mp3maker::TagKind;

namespace {

// A tone made with sox and lame at build time: 4 s, 192 kbit/s.
const QString kTone = QStringLiteral(TARVEX_TONE_MP3);

// Fields left out of a brace-initialised case stay empty or zero.
struct Expected {
    QString title, artist, album, genre;
    qint32 track = 0;
    qint32 bitrate = 0;
    qint32 length = 0;
};

class TagReaderTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    QString copyOfTone(const QString &name) const
    {
        const QString target = path(name);
        EXPECT_TRUE(QFile::copy(kTone, target));
        // Owner read and write rights are set so that writeTags can change the copy, whatever
        // rights the tone itself carries.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    QString writeBytes(const QString &name, const QByteArray &bytes) const
    {
        testutil::writeFile(path(name), bytes);
        return path(name);
    }

    // A failed ASSERT here returns from this helper only, and the calling test then moves on to
    // its next case.
    static void expectRead(const QString &file, const Expected &expected)
    {
        SCOPED_TRACE(file.toStdString());
        clsMP3File mp3;
        ASSERT_TRUE(mp3.getInfo(file));
        EXPECT_EQ(mp3.Title, expected.title);
        EXPECT_EQ(mp3.Artist, expected.artist);
        EXPECT_EQ(mp3.Album, expected.album);
        EXPECT_EQ(mp3.Genre, expected.genre);
        EXPECT_EQ(mp3.Track, expected.track);
        // TagLib averages over the encoder's byte count: lame's 192 kbit/s tone reads as 193.
        EXPECT_NEAR(mp3.bitrate, expected.bitrate, 1);
        EXPECT_EQ(mp3.length, expected.length);
        // filesize must equal the size on disk, tags included.
        EXPECT_EQ(mp3.filesize, QFileInfo(file).size());
    }

    QTemporaryDir m_dir;
};

TEST_F(TagReaderTest, TagsOfEveryKindReachTheRecordAsUnicode)
{
    struct Case {
        const char *name;
        TagKind kind;
        mp3maker::Tags tags;
        Expected expected;
    };
    const QString japanese = QStringLiteral("\u65e5\u672c\u8a9e\u306e\u3046\u305f");
    const QString emoji = QStringLiteral("\u00dcn\u00efc\u00f8d\u00e9 \U0001F3B5");
    // A track written as "7/10" or "3/12" reads as the number before the slash. The ID3v1 case is
    // read with the same Unicode result as the v2 tags.
    const Case cases[] = {
        {"v1.mp3", TagKind::ID3v1, {"Old Song", "Plain", "Basic", "Rock", "7"},
         {"Old Song", "Plain", "Basic", "Rock", 7, 192, 4}},
        {"v23latin1.mp3", TagKind::ID3v23Latin1, {QStringLiteral("Caf\u00e9"), "Ni\u00f1o", "Vol 2", "Jazz", "7/10"},
         {QStringLiteral("Caf\u00e9"), QStringLiteral("Ni\u00f1o"), "Vol 2", "Jazz", 7, 192, 4}},
        {"v23utf16.mp3", TagKind::ID3v23UTF16, {japanese, QStringLiteral("Bj\u00f6rk"), japanese, "J-Pop", "12"},
         {japanese, QStringLiteral("Bj\u00f6rk"), japanese, "J-Pop", 12, 192, 4}},
        {"v24utf8.mp3", TagKind::ID3v24UTF8, {emoji, "Artist", "", "", "3/12"},
         {emoji, "Artist", "", "", 3, 192, 4}},
        {"ape.mp3", TagKind::APE, {QStringLiteral("\u0411\u0435\u0437 \u0438\u043c\u0435\u043d\u0438"), "APE Artist", "APE Album", "Folk", "5/9"},
         {QStringLiteral("\u0411\u0435\u0437 \u0438\u043c\u0435\u043d\u0438"), "APE Artist", "APE Album", "Folk", 5, 192, 4}},
        // No title: the file's name with its extension stands for it.
        {"no title.mp3", TagKind::ID3v24UTF8, {"", "Someone", "", "", ""},
         {"no title.mp3", "Someone", "", "", 0, 192, 4}},
    };
    for (const Case &c : cases) {
        // Each case tags its own fresh copy, so no tag is left over from an earlier case.
        const QString file = copyOfTone(QString::fromUtf8(c.name));
        ASSERT_TRUE(mp3maker::writeTags(file, c.kind, c.tags)) << c.name;
        expectRead(file, c.expected);
    }
}

TEST_F(TagReaderTest, Id3v22TagIsRead)
{
    // TagLib writes ID3v2.3 and 2.4 only, so this tag is made byte by byte.
    const QString file = writeBytes(QStringLiteral("v22.mp3"),
                                    mp3maker::id3v22Tag({QStringLiteral("Caf\u00e9 Noir"), QStringLiteral("Old Timer"),
                                                         QStringLiteral("Twenty-Two"), QStringLiteral("Blues"),
                                                         QStringLiteral("4/8")})
                                        + mp3maker::cbrFrames(100));
    // 100 frames of 36 ms are 3.6 s, which rounds to 4. These frames read as 32 kbit/s, as in the
    // import list test.
    expectRead(file, {QStringLiteral("Caf\u00e9 Noir"), "Old Timer", "Twenty-Two", "Blues", 4, 32, 4});
}

TEST_F(TagReaderTest, LengthIsRoundedToTheEvenSecondAtTheHalf)
{
    // Each frame lasts 36 ms: 125 frames are 4.5 s, 375 frames 13.5 s.
    struct Case {
        int frames;
        qint32 seconds;
    };
    // 14 frames are 504 ms, which gives 1 s; 13 frames are 468 ms, which gives 0 s. 4.5 s goes to
    // 4 and 13.5 s goes to 14, the even neighbour in each case.
    for (const Case c : {Case{125, 4}, Case{375, 14}, Case{14, 1}, Case{13, 0}}) {
        const QString file = writeBytes(QStringLiteral("f%1.mp3").arg(c.frames), mp3maker::cbrFrames(c.frames));
        clsMP3File mp3;
        ASSERT_TRUE(mp3.getInfo(file)) << c.frames;
        EXPECT_EQ(mp3.length, c.seconds) << c.frames;
    }
    // 215500 ms is 215.5 s, which goes up to the even 216. 214500 ms is 214.5 s, which goes down
    // to 214.
    EXPECT_EQ(millisecondsToSeconds(215500), 216);
    EXPECT_EQ(millisecondsToSeconds(214500), 214);
    EXPECT_EQ(millisecondsToSeconds(0), 0);
}

TEST_F(TagReaderTest, AudiobookLongerThanNineHoursIsRead)
{
    // A stream that says it holds 1,000,000 frames: 36,000 seconds, beyond a 16-bit length.
    const QString file = writeBytes(QStringLiteral("book.mp3"), mp3maker::xingStream(1000000, 20));
    clsMP3File mp3;
    ASSERT_TRUE(mp3.getInfo(file));
    // 1,000,000 frames × 36 ms = 36,000 s, more than the 65,535 s a 16-bit length can hold.
    EXPECT_EQ(mp3.length, 36000);
    EXPECT_EQ(formatMinSec(mp3.length), QStringLiteral("0:00"));
}

TEST_F(TagReaderTest, FilesWithoutAudioAreUnreadable)
{
    // These are a text file, an empty file, a path never created and a folder; getInfo must return
    // false for each.
    const QString cases[] = {
        writeBytes(QStringLiteral("text.mp3"), "This is not music, just words.\n"),
        writeBytes(QStringLiteral("empty.mp3"), {}),
        path(QStringLiteral("missing.mp3")),
        m_dir.path(),  // a folder
    };
    for (const QString &file : cases) {
        clsMP3File mp3;
        EXPECT_FALSE(mp3.getInfo(file)) << file.toStdString();
    }
    // A WAV file renamed: read or refused as TagLib decides, but never a crash, and a read never
    // yields an empty title.
    const QString wav = path(QStringLiteral("sound.mp3"));
    // sox writes a 2 s, 440 Hz sine as WAV under an .mp3 name. execute returns sox's exit code, so
    // 0 means the file was made.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("wav"),
                                                        wav, QStringLiteral("synth"), QStringLiteral("2"),
                                                        QStringLiteral("sine"), QStringLiteral("440")}),
              0);
    clsMP3File mp3;
    if (mp3.getInfo(wav)) {
        EXPECT_FALSE(mp3.Title.isEmpty());
    }
}

// A reader that answers what it is told, for the answers TagLib never gives.
class ScriptedReader : public IMP3TagReader {
public:
    // The name is recorded so the test can check that getInfo hands this reader the same path it
    // was given.
    void setFileName(const QString &filename) override { name = filename; }
    bool isWrapperUsable() override { return usable; }
    QString getTitle() override { return title; }
    QString getArtist() override { return {}; }
    QString getAlbum() override { return {}; }
    QString getGenre() override { return {}; }
    QString getBitrate() override { return bitrate; }
    // The track goes through trackBeforeSlash, so "7/10" reaches getInfo as "7". The cases expect
    // "/5" to read like an empty track, that is, as 0.
    QString getTrack() override { return trackBeforeSlash(track); }
    qint32 getLength() override { return length; }

    QString name;
    bool usable = true;
    QString title = QStringLiteral("T");
    QString bitrate = QStringLiteral("128");
    QString track;
    qint32 length = 10;
};

TEST_F(TagReaderTest, ValuesThatAreNotNumbersMakeTheFileUnreadable)
{
    const QString file = writeBytes(QStringLiteral("any.mp3"), "x");
    struct Case {
        const char *track;
        const char *bitrate;
        bool readable;
        qint32 expectedTrack;
    };
    const Case cases[] = {
        {"7/10", "128", true, 7},
        {"", "128", true, 0},
        {"/5", "128", true, 0},
        {"abc", "128", false, 0},
        {"7", "", false, 0},
        {"7", "fast", false, 0},
        {"7", "40000", false, 0},
    };
    for (const Case &c : cases) {
        ScriptedReader reader;
        reader.track = QString::fromLatin1(c.track);
        reader.bitrate = QString::fromLatin1(c.bitrate);
        clsMP3File mp3;
        // This overload reads through the given reader, so the file only needs to exist.
        EXPECT_EQ(mp3.getInfo(file, reader), c.readable) << c.track << " " << c.bitrate;
        EXPECT_EQ(reader.name, file);
        // Track is compared only for files that were read, because a refused read leaves it
        // unchecked.
        if (c.readable) {
            EXPECT_EQ(mp3.Track, c.expectedTrack);
        }
    }
    ScriptedReader longBook;
    // 4294968 s × 1000 = 4,294,968,000 ms, which is above 4,294,967,295, the largest unsigned
    // 32-bit value.
    longBook.length = 4294968;  // one second more than the database's 32-bit milliseconds hold
    clsMP3File mp3;
    // Too long for the database, so the file is refused, although the scripted track and bitrate
    // are valid.
    EXPECT_FALSE(mp3.getInfo(file, longBook));
}

}  // namespace
