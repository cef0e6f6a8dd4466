// tarvex-cli add run as a process: the values of the files' tags, the values given replacing them,
// a file that cannot be read among others, and folders with and without --recursive.
#include "tests/support/clirun.h"
#include "tests/support/testutil.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tools/mp3maker/mp3maker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString kCli = QStringLiteral(TARVEX_CLI_PATH);
const QString kToneDir = QStringLiteral(TARVEX_TONE_DIR);

using testutil::CliRun;

class CliAddTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gpodpeer::PeerDatabase peer = gpodpeer::makeVariedDatabase(3, 7);
        QString error;
        ASSERT_TRUE(gpodpeer::writeDatabase(m_ipod.root(), peer, {}, &error)) << error.toStdString();
    }

    CliRun add(const QStringList &arguments)
    {
        return testutil::runProgram(kCli, QStringList{QStringLiteral("--ipod"), m_ipod.root(), QStringLiteral("add")} + arguments);
    }

    // A tagged copy of a build-time tone (4 s at 192 kbit/s).
    QString song(const QString &relative, const mp3maker::Tags &tags)
    {
        const QString target = m_pc.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(kToneDir + QStringLiteral("/tone-a.mp3"), target));
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_TRUE(mp3maker::writeTags(target, mp3maker::TagKind::ID3v23UTF16, tags));
        return target;
    }

    // The songs libgpod finds after the three the iPod began with.
    QList<gpodpeer::PeerSong> added()
    {
        QString error;
        const auto peer = gpodpeer::readDatabase(m_ipod.root(), &error);
        EXPECT_TRUE(peer) << error.toStdString();
        return peer ? peer->songs.mid(3) : QList<gpodpeer::PeerSong>{};
    }

    QStringList addedTitles()
    {
        QStringList titles;
        for (const gpodpeer::PeerSong &s : added())
            titles << s.title;
        return titles;
    }

    testutil::TempIPod m_ipod;
    QTemporaryDir m_pc;
};

TEST_F(CliAddTest, ValuesComeFromTheTagsUnlessGiven)
{
    const QString one = song(QStringLiteral("one.mp3"), {QStringLiteral("Gr\u00fc\u00dfe"), "Singer", "Record", "Pop", "4/12"});
    const QString two = song(QStringLiteral("two.mp3"), {"", "Other", "", "Rock", ""});
    CliRun run = add({one, two});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(run.outText(), QStringLiteral("one.mp3\ntwo.mp3\n"));
    QList<gpodpeer::PeerSong> songs = added();
    ASSERT_EQ(songs.size(), 2);
    EXPECT_EQ(songs[0].title, QStringLiteral("Gr\u00fc\u00dfe"));
    EXPECT_EQ(songs[0].artist, QStringLiteral("Singer"));
    EXPECT_EQ(songs[0].album, QStringLiteral("Record"));
    EXPECT_EQ(songs[0].genre, QStringLiteral("Pop"));
    EXPECT_EQ(songs[0].trackNr, 4);
    EXPECT_EQ(songs[0].lengthMs, 4000);
    EXPECT_NEAR(songs[0].bitrate, 192, 1);
    EXPECT_EQ(songs[0].sizeBytes, quint32(QFileInfo(one).size()));
    EXPECT_EQ(songs[1].title, QStringLiteral("two.mp3"));  // no title: the file's name
    EXPECT_EQ(songs[1].artist, QStringLiteral("Other"));
    EXPECT_EQ(songs[1].trackNr, 0);

    // Values given replace the tags' in every file; the others still come from the tags. The files
    // are on the iPod now, so they go again only when asked.
    run = add({QStringLiteral("--allow-duplicates"), QStringLiteral("--artist"), QStringLiteral("Everyone"), QStringLiteral("--track"), QStringLiteral("9"),
               QStringLiteral("--length"), QStringLiteral("100"), one, two});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    songs = added().mid(2);
    ASSERT_EQ(songs.size(), 2);
    for (const gpodpeer::PeerSong &s : songs) {
        EXPECT_EQ(s.artist, QStringLiteral("Everyone"));
        EXPECT_EQ(s.trackNr, 9);
        EXPECT_EQ(s.lengthMs, 100000);
    }
    EXPECT_EQ(songs[0].title, QStringLiteral("Gr\u00fc\u00dfe"));
    EXPECT_EQ(songs[0].genre, QStringLiteral("Pop"));
    EXPECT_EQ(songs[1].title, QStringLiteral("two.mp3"));
}

TEST_F(CliAddTest, UnreadableFileIsNamedAndTheOthersAreAdded)
{
    const QString good = song(QStringLiteral("good.mp3"), {"Good", "", "", "", ""});
    const QString text = m_pc.path() + QStringLiteral("/words.mp3");
    testutil::writeFile(text, "no music in here\n");
    const QString also = song(QStringLiteral("also.mp3"), {"Also", "", "", "", ""});
    const CliRun run = add({good, text, also});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errText(), QStringLiteral("The following files couldn't be read:\n") + text + QLatin1Char('\n'));
    EXPECT_EQ(addedTitles(), (QStringList{"Good", "Also"}));

    // Nothing readable at all: nothing is written.
    const QByteArray database = m_ipod.readDatabase();
    EXPECT_EQ(add({text}).exitCode, 1);
    EXPECT_EQ(m_ipod.readDatabase(), database);
}

TEST_F(CliAddTest, FoldersWithAndWithoutRecursive)
{
    song(QStringLiteral("music/top.mp3"), {"Top", "", "", "", ""});
    song(QStringLiteral("music/LOUD.MP3"), {"Loud", "", "", "", ""});
    song(QStringLiteral("music/album/inner.mp3"), {"Inner", "", "", "", ""});
    song(QStringLiteral("music/album/cd1/deepest.mp3"), {"Deepest", "", "", "", ""});
    testutil::writeFile(m_pc.path() + QStringLiteral("/music/cover.jpg"), "jpeg");

    CliRun run = add({m_pc.path() + QStringLiteral("/music")});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    QStringList titles = addedTitles();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Loud", "Top"}));

    run = add({QStringLiteral("--recursive"), QStringLiteral("--allow-duplicates"), m_pc.path() + QStringLiteral("/music")});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    titles = addedTitles().mid(2);
    ASSERT_EQ(titles.size(), 4);
    EXPECT_EQ(titles.mid(0, 2), (QStringList{"Deepest", "Inner"}));  // the deepest folders first
    QStringList top = titles.mid(2);
    top.sort();
    EXPECT_EQ(top, (QStringList{"Loud", "Top"}));

    // A folder without music files adds nothing and says so.
    QDir().mkpath(m_pc.path() + QStringLiteral("/empty"));
    run = add({m_pc.path() + QStringLiteral("/empty")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.errText().isEmpty());
}

// A folder added twice, the same file renamed, and songs with the same tags whose lengths are 2 s
// apart (a duplicate) or 11 s apart (not one); --allow-duplicates adds them all.
TEST_F(CliAddTest, DuplicatesAreSkippedUnlessAllowed)
{
    const QString folder = m_pc.path() + QStringLiteral("/album");
    song(QStringLiteral("album/1 first.mp3"), {"First", "Band", "Album", "", ""});
    song(QStringLiteral("album/2 second.mp3"), {"Second", "Band", "Album", "", ""});
    CliRun run = add({folder});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    ASSERT_EQ(addedTitles(), (QStringList{"First", "Second"}));

    const QByteArray before = m_ipod.readDatabase();
    run = add({folder});
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(run.errText(), QStringLiteral("Skipped, already on the iPod: %1/1 first.mp3\n"
                                            "Skipped, already on the iPod: %1/2 second.mp3\n")
                                 .arg(folder));
    EXPECT_EQ(m_ipod.readDatabase(), before);

    // The same file under another name, and a file named twice on one line.
    const QString renamed = m_pc.path() + QStringLiteral("/renamed.mp3");
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/1 first.mp3"), renamed));
    const QString fresh = song(QStringLiteral("fresh.mp3"), {"Fresh", "Band", "Album", "", ""});
    run = add({renamed, fresh, fresh});
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(run.errText(), QStringLiteral("Skipped, already on the iPod: %1\nSkipped, already in the list: %2\n").arg(renamed, fresh));
    EXPECT_EQ(addedTitles(), (QStringList{"First", "Second", "Fresh"}));

    // Same title, artist and album: tone c lasts 6 s, 2 s more than First's tone a (a duplicate);
    // tone e lasts 15 s (not one).
    const auto tone = [this](const char *name, const QString &file) {
        const QString target = m_pc.path() + QLatin1Char('/') + file;
        EXPECT_TRUE(QFile::copy(kToneDir + QStringLiteral("/tone-%1.mp3").arg(QLatin1String(name)), target));
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_TRUE(mp3maker::writeTags(target, mp3maker::TagKind::ID3v23UTF16, {"First", "Band", "Album", "", ""}));
        return target;
    };
    const QString near = tone("c", QStringLiteral("near.mp3"));
    const QString longer = tone("e", QStringLiteral("longer.mp3"));
    run = add({near, longer});
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(run.errText(), QStringLiteral("Skipped, already on the iPod: %1\n").arg(near));
    ASSERT_EQ(added().size(), 4);
    EXPECT_EQ(added().last().lengthMs, 15000);

    run = add({QStringLiteral("--allow-duplicates"), folder, near});
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_TRUE(run.errText().isEmpty());
    EXPECT_EQ(added().size(), 7);
}

// Every kind of music file in a folder lands with its own extension and kind; the protected file is
// named with the reason and the broken one as unreadable.
TEST_F(CliAddTest, MusicOfEveryKindAndProtectedFiles)
{
    const QString music = QStringLiteral(TARVEX_MUSIC_DIR);
    const CliRun run = add({music});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.outText(), QStringLiteral("aac.m4a\nalac.m4a\nid3.aiff\ninfo.wav\nsong.mp3\n"));
    EXPECT_EQ(run.errText(), QStringLiteral("The following files couldn't be read:\n%1/broken.m4a\n%1/protected.m4a "
                                            "(protected against copying (FairPlay): the iPod cannot play this copy)\n")
                                 .arg(music));
    QStringList kinds;
    for (const gpodpeer::PeerSong &s : added())
        kinds << QFileInfo(s.ipodPath).suffix() + QLatin1Char(' ') + s.filetype;
    EXPECT_EQ(kinds, (QStringList{"m4a AAC audio file", "m4a Apple Lossless audio file", "aiff AIFF audio file",
                                  "wav WAV audio file", "mp3 MPEG audio file"}));
}

// The command line goes through the window's run: more than 5000 files are refused, and so is a copy
// that would leave less than 10 MB free; nothing is written either way.
TEST_F(CliAddTest, TooManyFilesAndTooLittleRoomAreRefused)
{
    const QString one = song(QStringLiteral("one.mp3"), {"One", "", "", "", ""});
    const QString many = m_pc.path() + QStringLiteral("/many");
    ASSERT_TRUE(QDir().mkpath(many));
    for (int i = 0; i < 5001; ++i)
        ASSERT_TRUE(QFile::link(one, many + QStringLiteral("/%1.mp3").arg(i)));
    const QByteArray before = m_ipod.readDatabase();
    CliRun run = add({QStringLiteral("--allow-duplicates"), many});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errText(), QStringLiteral("Sorry, in this version of Tarvex you may only copy up to 5000 files at once!\n"));
    EXPECT_EQ(m_ipod.readDatabase(), before);

    // The iPod's file system says it has 14 MB free: a 5 MB file would leave less than 10 MB; a 4 MB
    // one leaves exactly 10 and goes.
    const auto sized = [&](const QString &name, qint64 bytes) {
        const QString target = m_pc.path() + QLatin1Char('/') + name;
        QByteArray content = testutil::readFile(one);
        const QByteArray tone = content;
        while (content.size() < bytes)
            content += tone;
        testutil::writeFile(target, content.left(bytes));
        return target;
    };
    const QString big = sized(QStringLiteral("big.mp3"), 5'242'880);
    const QString fits = sized(QStringLiteral("fits.mp3"), 4'194'304);
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TARVEX_SPACE_SHIM));
    environment.insert(QStringLiteral("TARVEX_SPACE_BELOW"), m_ipod.root());
    environment.insert(QStringLiteral("TARVEX_SPACE_FREE_MB"), QStringLiteral("14"));
    const auto addWithLittleRoom = [&](const QString &file) {
        cli.setProcessEnvironment(environment);
        cli.start(kCli, {QStringLiteral("--ipod"), m_ipod.root(), QStringLiteral("add"), file});
        EXPECT_TRUE(cli.waitForFinished(-1));
        run.exitCode = cli.exitCode();
        run.err = cli.readAllStandardError();
        return run;
    };
    run = addWithLittleRoom(big);
    EXPECT_EQ(run.exitCode, 1) << run.errText().toStdString();
    EXPECT_EQ(run.errText(), QStringLiteral("You would have less than 10MB free space after copying the files to your "
                                            "iPod.  Please select fewer songs or make some more free space first.\n"));
    EXPECT_EQ(m_ipod.readDatabase(), before);
    run = addWithLittleRoom(fits);
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(addedTitles(), QStringList{QStringLiteral("One")});
}

}  // namespace
