// An update while a program that does not know our lock (libgpod, which replaces the database by
// rename) rewrites the database and removes a song: the update is paused at each of its file
// operations in turn while the peer writes. Whatever the moment, afterwards the database reads with
// both readers, the peer's removal stands, the update either took effect whole or was refused as
// "changed on disk" with nothing of it left, and every song listed has its file.
#include "database/clsITunesDB.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/testing/scriptedmessagebox.h"
#include "tests/support/dbcheck.h"
#include "tests/support/testutil.h"
#include "tools/dbbuilder/dbbuilder.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kChangedOnDisk = QStringLiteral(
    "The iPod's database seems to have been modified since Tarvex was opened.  Make sure all iPod programs are closed "
    "(especially iTunes) and press F5 to read it again.");
const QString kPeersVictim = QStringLiteral("Song 7");

struct Update {
    const char *name;
    std::function<UpdateResult(clsITunesDB &, const QString &pc)> run;
    QString title;  // the song the update adds or removes
    bool adds;
};

UpdateResult addNewcomer(clsITunesDB &db, const QString &pc)
{
    clsSong song;
    song.Title = QStringLiteral("Newcomer");
    song.filename = pc + QStringLiteral("/newcomer.mp3");
    song.filesize = double(QFileInfo(song.filename).size());
    song.length = 3;
    const UpdateResult queued = db.addSongToWriteList(song);
    if (!queued.succeeded)
        return queued;
    return db.writeChangesToFile();
}

UpdateResult removeSecond(clsITunesDB &db, const QString &)
{
    QList<qint32> second{1};
    return db.removeSongsFromIPod(second);
}

class PeerWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pc = m_work.path() + QStringLiteral("/pc");
        testutil::writeFile(m_pc + QStringLiteral("/newcomer.mp3"), QByteArray(5000, 'n'));
    }
    void TearDown() override { platform::setFaultHook({}); }

    QString freshIPod()
    {
        const QString root = m_work.path() + QStringLiteral("/ipod%1").arg(++m_copies);
        QList<dbbuilder::BuiltSong> songs;
        for (int id = 1; id <= 8; ++id)
            songs.append(dbbuilder::sampleSong(id));
        testutil::writeFile(root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"),
                            dbbuilder::buildDatabase(songs, {{QStringLiteral("Mix"), {2, 7, 8}}}, dbbuilder::Layout::Modern));
        testutil::writeFile(root + QStringLiteral("/iPod_Control/iTunes/OTGPlaylistInfo"), dbbuilder::buildOnTheGo({1, 6}));
        for (const dbbuilder::BuiltSong &song : songs)
            testutil::writeFile(*platform::resolveIPodPath(root, song.location), "music of " + song.title.toUtf8());
        return root;
    }

    // libgpod, knowing nothing of our lock, removes kPeersVictim and writes the database anew.
    static void peerRemovesItsVictim(const QString &root)
    {
        QString error;
        const bool written = gpodpeer::rewriteDatabase(root, root, [](gpodpeer::PeerDatabase &db) {
            for (int i = 0; i < db.songs.size(); ++i) {
                if (db.songs[i].title == kPeersVictim) {
                    gpodpeer::removeSong(db, i);
                    return;
                }
            }
        }, &error);
        EXPECT_TRUE(written) << error.toStdString();
    }

    QStringList titlesAt(const QString &root)
    {
        clsITunesDB db(root);
        db.parseDBFile();
        QStringList titles;
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
            titles.append(db.getSong(i).Title);
        return titles;
    }

    platform::ScriptedMessageBox m_box;
    QTemporaryDir m_work;
    QString m_pc;
    int m_copies = 0;
};

TEST_F(PeerWriter, aWriterThatIgnoresTheLockLosesNothingAtAnyMomentOfAnUpdate)
{
    const Update updates[] = {
        {"an addition", addNewcomer, QStringLiteral("Newcomer"), true},
        {"a removal", removeSecond, QStringLiteral("Song 2"), false},
    };
    for (const Update &update : updates) {
        // The file operations of the update undisturbed.
        int operations = 0;
        {
            const QString root = freshIPod();
            clsITunesDB db(root);
            db.parseDBFile();
            platform::setFaultHook([&operations](platform::FileOp, const QString &) {
                ++operations;
                return false;
            });
            ASSERT_TRUE(update.run(db, m_pc).succeeded);
            platform::setFaultHook({});
        }
        int refused = 0;
        int tookEffect = 0;
        for (int pauseAt = 0; pauseAt < operations; ++pauseAt) {
            SCOPED_TRACE(QStringLiteral("%1, the peer writing at operation %2").arg(QLatin1String(update.name)).arg(pauseAt).toStdString());
            const QString root = freshIPod();
            clsITunesDB db(root);
            db.parseDBFile();
            QString pausedAt;
            int count = 0;
            platform::setFaultHook([&](platform::FileOp op, const QString &path) {
                if (count++ == pauseAt) {
                    pausedAt = platform::opName(op) + QLatin1Char(' ') + path;
                    peerRemovesItsVictim(root);
                }
                return false;
            });
            UpdateResult result;
            ASSERT_NO_THROW(result = update.run(db, m_pc));
            platform::setFaultHook({});
            if (pausedAt.isEmpty()) {
                // This run made fewer file operations than the undisturbed one (the clean-up of
                // temporary files looks at what other programs leave in the temporary folder): the
                // peer writes once the update is over.
                pausedAt = QStringLiteral("after the update");
                peerRemovesItsVictim(root);
            }
            SCOPED_TRACE(pausedAt.toStdString());

            // Both readers read it, and agree.
            EXPECT_EQ(dbcheck::layoutProblems(testutil::readFile(root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"))),
                      QStringList());
            clsITunesDB after(root);
            ASSERT_NO_THROW(after.parseDBFile());
            EXPECT_TRUE(after.isUpdateAllowed()) << after.updateDisallowedReason().toStdString();
            EXPECT_EQ(dbcheck::peerDisagreements(after, root), QStringList());

            // The peer's removal stands; ours took effect whole, or not at all and said so.
            const QStringList titles = titlesAt(root);
            EXPECT_FALSE(titles.contains(kPeersVictim));
            EXPECT_EQ(titles.contains(update.title), update.adds == result.succeeded);
            if (result.succeeded) {
                ++tookEffect;
            } else {
                ++refused;
                EXPECT_EQ(result.message.text, kChangedOnDisk);
            }
            EXPECT_EQ(titles.size(), 8 - 1 + (update.adds ? 1 : -1) * (result.succeeded ? 1 : 0));

            // Every song listed has its file; no file of ours is left beside them.
            QSet<QString> listed;
            for (qint32 i = 0; i < after.nbrIPodSongs; ++i) {
                const auto file = platform::resolveIPodPath(root, after.getSong(i).filename);
                ASSERT_TRUE(file);
                EXPECT_TRUE(QFileInfo(*file).isFile()) << "listed without its file: " << file->toStdString();
                listed.insert(*file);
            }
            for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
                const QString path = it.next();
                EXPECT_FALSE(path.contains(QLatin1String(".tarvex-"))) << path.toStdString();
                // A file in Music that no song names: only the one of the peer's victim (libgpod
                // leaves song files to its caller), or of the song we removed when that stood.
                if (path.contains(QLatin1String("/Music/")) && !listed.contains(path)) {
                    const QByteArray bytes = testutil::readFile(path);
                    EXPECT_TRUE(bytes == "music of " + kPeersVictim.toUtf8()) << "stray " << path.toStdString();
                }
            }
            if (HasFailure())
                return;
        }
        // Both outcomes were met: refused when the peer wrote before the swap, in place after it.
        EXPECT_GT(refused, 0) << update.name;
        EXPECT_GT(tookEffect, 0) << update.name;
        RecordProperty(update.adds ? "refusedAdditions" : "refusedRemovals", refused);
    }
}

}  // namespace
