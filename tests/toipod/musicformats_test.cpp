// Music files of every kind the iPod plays (made by sox, lame and GStreamer, tagged by mutagen):
// read through TagLib, copied onto an iPod by the copy run, and read back by libgpod with the same
// kind, type text, sample rate, length and tags as libgpod gives the same file when it adds it
// itself; each new record with its own non-zero 64-bit ID and the date it was added. Protected and
// broken files are listed as unreadable and nothing is written.
#include "database/clsITunesDB.h"
#include "platform/ipodpath.h"
#include "tests/support/recordingprogress.h"
#include "tests/support/testutil.h"
#include "tests/topc/topcipod.h"
#include "toipod/clsMP3File.h"
#include "toipod/copytoipodrun.h"
#include "toipod/importlist.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString kMusicDir = QStringLiteral(TARVEX_MUSIC_DIR);

// What tools/musicfixtures wrote into each file.
struct Fixture {
    const char *file;
    AudioFormat format;
    const char *typeText;
    const char *extension;
    qint32 sampleRate;
    qint32 seconds;
    const char *title, *artist, *album, *genre;
    qint32 track;
};

const Fixture kFixtures[] = {
    {"song.mp3", AudioFormat::MP3, "MPEG audio file", "mp3", 44100, 5, "MP3 Song", "Artist A", "Album M", "Rock", 2},
    {"aac.m4a", AudioFormat::AAC, "AAC audio file", "m4a", 44100, 5, "AAC Song", "Artist B", "Album \u00c4", "Jazz", 3},
    {"alac.m4a", AudioFormat::AppleLossless, "Apple Lossless audio file", "m4a", 44100, 5, "Lossless Song", "Artist C",
     "Album L", "Classical", 4},
    {"info.wav", AudioFormat::WAV, "WAV audio file", "wav", 22050, 4, "Wave Song", "Artist D", "Album W", "Ambient", 5},
    {"id3.aiff", AudioFormat::AIFF, "AIFF audio file", "aiff", 48000, 3, "Aiff Song", "Artist E", "Album F", "Pop", 6},
};

QString music(const char *name)
{
    return kMusicDir + QLatin1Char('/') + QLatin1String(name);
}

gpodpeer::PeerSong songTitled(const gpodpeer::PeerDatabase &db, const QString &title)
{
    for (const gpodpeer::PeerSong &song : db.songs) {
        if (song.title == title)
            return song;
    }
    ADD_FAILURE() << "no song " << title.toStdString();
    return {};
}

TEST(MusicFormats, EachKindIsReadCopiedAndReadBackAsLibgpodAddsIt)
{
    topctest::TopcIPod ipod;
    clsITunesDB &db = ipod.db();
    ImportListModel list;
    for (const Fixture &fixture : kFixtures) {
        SCOPED_TRACE(fixture.file);
        ASSERT_TRUE(list.addImportRow(music(fixture.file))) << list.takeUnreadableReport().toStdString();
        const ImportRow &row = list.row(list.rowCount() - 1);
        EXPECT_EQ(row.cells[ImportColumn::Title], QString::fromUtf8(fixture.title));
        EXPECT_EQ(row.cells[ImportColumn::Artist], QString::fromUtf8(fixture.artist));
        EXPECT_EQ(row.cells[ImportColumn::Album], QString::fromUtf8(fixture.album));
        EXPECT_EQ(row.cells[ImportColumn::Genre], QString::fromUtf8(fixture.genre));
        EXPECT_EQ(row.cells[ImportColumn::Track].toInt(), fixture.track);
        EXPECT_EQ(row.actualLength, fixture.seconds);
        EXPECT_EQ(row.facts.format, fixture.format);
        EXPECT_EQ(row.facts.sampleRate, fixture.sampleRate);
    }

    RecordingProgress progress;
    CopyToIPodRun run(db, progress);
    run.setFreeSpaceProbe([](const QString &) { return std::optional<qint64>(1LL << 32); });
    const qint64 startedAt = QDateTime::currentSecsSinceEpoch();
    const CopyToIPodOutcome outcome = run.run(list);
    const qint64 endedAt = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(outcome.result.succeeded) << outcome.result.message.text.toStdString();
    ASSERT_TRUE(outcome.refusals.isEmpty());

    QString error;
    const std::optional<gpodpeer::PeerDatabase> ours = gpodpeer::readDatabase(ipod.root(), &error);
    ASSERT_TRUE(ours) << error.toStdString();
    QSet<quint64> ids;
    for (const gpodpeer::PeerSong &song : ours->songs)
        ids.insert(song.dbid);
    for (const Fixture &fixture : kFixtures) {
        SCOPED_TRACE(fixture.file);
        const gpodpeer::PeerSong added = songTitled(*ours, QString::fromUtf8(fixture.title));

        // libgpod adds the same file to an iPod of its own, given the values the file holds.
        testutil::TempIPod peerIPod;
        gpodpeer::PeerSong given;
        given.title = added.title;
        given.artist = added.artist;
        given.album = added.album;
        given.genre = added.genre;
        given.filetype = QString::fromUtf8(fixture.typeText);
        given.lengthMs = fixture.seconds * 1000;
        given.trackNr = fixture.track;
        given.sampleRate = static_cast<quint32>(fixture.sampleRate);
        ASSERT_TRUE(gpodpeer::addFile(peerIPod.root(), music(fixture.file), given, &error)) << error.toStdString();
        const std::optional<gpodpeer::PeerDatabase> theirs = gpodpeer::readDatabase(peerIPod.root(), &error);
        ASSERT_TRUE(theirs && theirs->songs.size() == 1) << error.toStdString();
        const gpodpeer::PeerSong &peer = theirs->songs.first();

        EXPECT_EQ(added.filetype, peer.filetype);
        EXPECT_EQ(added.filetypeMarker, peer.filetypeMarker);
        EXPECT_EQ(added.sampleRate, peer.sampleRate);
        EXPECT_EQ(added.sampleRate2, peer.sampleRate2);
        EXPECT_EQ(added.unk126, peer.unk126);
        EXPECT_EQ(added.unk144, peer.unk144);
        EXPECT_EQ(added.lengthMs, peer.lengthMs);
        EXPECT_EQ(added.trackNr, peer.trackNr);
        EXPECT_EQ(added.artist, QString::fromUtf8(fixture.artist));
        EXPECT_EQ(added.album, QString::fromUtf8(fixture.album));
        EXPECT_EQ(added.genre, QString::fromUtf8(fixture.genre));
        EXPECT_EQ(added.sizeBytes, peer.sizeBytes);
        // The iPod's copy keeps its kind's extension, as libgpod's does, and the file's bytes.
        EXPECT_EQ(QFileInfo(added.ipodPath).suffix().toLower(), QLatin1String(fixture.extension));
        EXPECT_EQ(QFileInfo(added.ipodPath).suffix().toLower(), QFileInfo(peer.ipodPath).suffix().toLower());
        const std::optional<QString> copy = platform::resolveIPodPath(ipod.root(), added.ipodPath);
        ASSERT_TRUE(copy);
        EXPECT_EQ(testutil::readFile(*copy), testutil::readFile(music(fixture.file)));
        // Its own 64-bit ID and the time it was added.
        EXPECT_NE(added.dbid, 0u);
        EXPECT_GE(added.timeAdded, startedAt);
        EXPECT_LE(added.timeAdded, endedAt);
    }
    // Unique among all the database's songs, the old ones included.
    EXPECT_EQ(ids.size(), ours->songs.size());
}

// A FairPlay file is named with the reason, a broken one as unreadable; neither gets a row, so a run
// writes nothing.
TEST(MusicFormats, ProtectedAndBrokenFilesAreListedAsUnreadable)
{
    ImportListModel list;
    EXPECT_FALSE(list.addImportRow(music("protected.m4a")));
    EXPECT_FALSE(list.addImportRow(music("broken.m4a")));
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.takeUnreadableReport(),
              QStringLiteral("The following files couldn't be read:\r\n") + music("protected.m4a")
                  + QStringLiteral(" (protected against copying (FairPlay): the iPod cannot play this copy)\r\n")
                  + music("broken.m4a") + QStringLiteral("\r\n"));

    // The same file named .m4p is refused for its name alone.
    QTemporaryDir pc;
    const QString m4p = pc.filePath(QStringLiteral("bought.m4p"));
    ASSERT_TRUE(QFile::copy(music("aac.m4a"), m4p));
    clsMP3File file;
    EXPECT_FALSE(file.getInfo(m4p));
    EXPECT_FALSE(file.unreadableReason.isEmpty());
}

}  // namespace
