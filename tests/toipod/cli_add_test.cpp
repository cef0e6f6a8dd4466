// tarvex-cli add run as a process: the values of the files' tags, the values given replacing them,
// a file that cannot be read among others, and folders with and without --recursive.
#include "tests/support/clirun.h"
#include "tests/support/testutil.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tools/mp3maker/mp3maker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // Values given replace the tags' in every file; the others still come from the tags.
    run = add({QStringLiteral("--artist"), QStringLiteral("Everyone"), QStringLiteral("--track"), QStringLiteral("9"),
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

    run = add({QStringLiteral("--recursive"), m_pc.path() + QStringLiteral("/music")});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    titles = addedTitles().mid(2);
    ASSERT_EQ(titles.size(), 4);
    EXPECT_EQ(titles.mid(0, 2), (QStringList{"Deepest", "Inner"}));  // the deepest folders first
    QStringList top = titles.mid(2);
    top.sort();
    EXPECT_EQ(top, (QStringList{"Loud", "Top"}));

    // A folder without MP3 files adds nothing and says so.
    QDir().mkpath(m_pc.path() + QStringLiteral("/empty"));
    run = add({m_pc.path() + QStringLiteral("/empty")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.errText().isEmpty());
}

}  // namespace
