// tarvex-cli updating one iPod from several processes at once, killed at any moment, and given
// numbers and file names at the edges of what it accepts. After each: the database reads (for
// Tarvex and libgpod), every listed song has its file, every song file belongs to a listed song,
// and nothing of the program's own making is left on the iPod or in the temporary folder.
#include "database/clsITunesDB.h"
#include "database/devicesigning.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "tools/dbbuilder/dbbuilder.h"
#include "tests/support/dbcheck.h"
#include "tools/gpodpeer/gpodpeer.h"
#include "tests/support/testutil.h"
#include "tools/mp3maker/mp3maker.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Path of the command-line program under test, fixed when the test is built; every process these
// tests start runs it.
const QString kCli = QStringLiteral(TARVEX_CLI_PATH);

// Listed paths and paths found on disk are compared through this, so a song's file still counts as
// listed when the two spellings differ only in letter case.
QString lower(const QString &path) { return path.toLower(); }

// Each test gets a fresh temporary work folder holding the iPod root, the folder given to the
// program as TMPDIR, and a folder of source files to add from.
class CliUpdates : public ::testing::Test {
protected:
    // Builds a 40-song iPod with a "Mix" playlist of songs 2, 5, 9 and 30, and writes a file for
    // every song so that each listed song has its file before any test runs.
    void SetUp() override
    {
        m_root = m_work.path() + QStringLiteral("/ipod");
        m_tmp = m_work.path() + QStringLiteral("/tmp");
        m_pc = m_work.path() + QStringLiteral("/pc");
        QDir().mkpath(m_root + QStringLiteral("/iPod_Control/iTunes"));
        QDir().mkpath(m_tmp);
        QDir().mkpath(m_pc);
        QList<dbbuilder::BuiltSong> songs;
        for (int id = 1; id <= 40; ++id)
            songs.append(dbbuilder::sampleSong(id));
        // The database is written before the song files, into the iTunes folder made just above.
        testutil::writeFile(m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"),
                            dbbuilder::buildDatabase(songs, {{QStringLiteral("Mix"), {2, 5, 9, 30}}}, dbbuilder::Layout::Modern));
        for (const dbbuilder::BuiltSong &song : songs)
            testutil::writeFile(*platform::resolveIPodPath(m_root, song.location), "music of " + song.title.toUtf8());
    }

    // Starts the program on this iPod without waiting for it; the caller must wait for it or kill
    // it. TMPDIR points at the test's own folder so that expectIPodSound can require it to be
    // empty afterwards.
    std::unique_ptr<QProcess> start(const QStringList &arguments, const QMap<QString, QString> &extra = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp);
        // Extra variables are added last, so they override any of the same name from the system
        // environment.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        process->setProcessEnvironment(env);
        process->start(kCli, QStringList{QStringLiteral("--ipod"), m_root} + arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    // Runs the program to the end with no time limit and returns its exit code, or -1 when it did
    // not exit normally.
    int run(const QStringList &arguments, QByteArray *out = nullptr, QByteArray *err = nullptr,
            const QMap<QString, QString> &extra = {})
    {
        auto process = start(arguments, extra);
        process->waitForFinished(-1);
        if (out)
            *out = process->readAllStandardOutput();
        if (err)
            *err = process->readAllStandardError();
        // A process killed by a signal gives -1 here, not its exit code; the swap test relies on
        // this to tell that the kill happened.
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    // Returns the path of a source file in the PC folder, making it only on first use: a later
    // call with the same name reuses that file and ignores the size given.
    QString source(const QString &name, qint64 size = 2000)
    {
        const QString path = m_pc + QLatin1Char('/') + name;
        // The name's bytes go after the audio, so files of different names never have the same
        // content.
        if (!QFile::exists(path))
            testutil::writeFile(path, mp3maker::audioBytes(size) + name.toUtf8());
        return path;
    }

    // Reads the database from disk on every call and returns the titles in database order; callers
    // sort them when order does not matter.
    QStringList titles()
    {
        clsITunesDB db(m_root);
        db.parseDBFile();
        QStringList all;
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
            all.append(db.getSong(i).Title);
        return all;
    }

    // Runs an addition and a removal once each to time them, then kills the same update at points
    // along its run; after each kill the next update must succeed and leave the iPod sound.
    void killUpdatesAlongTheWay(const std::function<void()> &afterEach)
    {
        // A 24 MiB file (24 << 20 bytes) makes each add last long enough for the kill points below
        // to fall inside it.
        source(QStringLiteral("big.mp3"), 24 << 20);
        source(QStringLiteral("small.mp3"));
        // The same files go again and again: duplicates allowed.
        const auto addBig = [this] {
            // Without this option the same big file, added again and again, would be turned away
            // as a duplicate.
            return QStringList{QStringLiteral("add"), QStringLiteral("--allow-duplicates"), source(QStringLiteral("big.mp3"))};
        };
        // One "remove 0 1 2 3" command, which takes four songs off each time it completes.
        const auto removeMany = [] {
            QStringList arguments{QStringLiteral("remove")};
            for (int i = 0; i < 4; ++i)
                arguments.append(QString::number(i));
            return arguments;
        };
        // The timing and the kills run for the add first, then for the removal.
        for (const auto &update : {std::function<QStringList()>(addBig), std::function<QStringList()>(removeMany)}) {
            // How long a whole update takes here, to kill the next ones at points along it.
            QElapsedTimer timer;
            timer.start();
            ASSERT_EQ(run(update()), 0);
            // At least 20 ms, so that the short sleeps are not zero on a very fast run: 20 ms at
            // 0.15 still gives a 3 ms sleep.
            const qint64 whole = std::max<qint64>(timer.elapsed(), 20);
            for (const double at : {0.15, 0.35, 0.5, 0.65, 0.8, 0.9, 0.97}) {
                SCOPED_TRACE(QStringLiteral("killed at %1 of %2 ms").arg(at).arg(whole).toStdString());
                auto process = start(update());
                // For example, a 400 ms update killed at 0.65 is cut off after 260 ms.
                QThread::msleep(static_cast<unsigned long>(whole * at));
                process->kill();  // SIGKILL
                process->waitForFinished(-1);
                // This first check runs before any later update has a chance to clear what the
                // kill left behind.
                afterEach();  // the database is the old one or the new one

                QByteArray err;
                // The next update must succeed over whatever the killed one left, and the checks
                // that follow require that it has cleared all of it.
                ASSERT_EQ(run({QStringLiteral("add"), QStringLiteral("--allow-duplicates"), QStringLiteral("--title"),
                               QStringLiteral("After"), source(QStringLiteral("small.mp3"))},
                              nullptr, &err),
                          0)
                    << err.toStdString();
                expectIPodSound();
                afterEach();
                // The ASSERTs in expectIPodSound return only from that helper, so the loop has to
                // check for failure itself and stop at the first one.
                if (HasFailure())
                    return;
            }
        }
    }

    // Everything that must hold between updates.
    void expectIPodSound()
    {
        // A fresh parse, so nothing is reused from an earlier read.
        clsITunesDB db(m_root);
        ASSERT_NO_THROW(db.parseDBFile());
        EXPECT_TRUE(db.isUpdateAllowed()) << db.updateDisallowedReason().toStdString();
        // An empty list means the database layout checker found nothing wrong.
        EXPECT_EQ(dbcheck::layoutProblems(testutil::readFile(db.databasePath())), QStringList());
        EXPECT_EQ(dbcheck::peerDisagreements(db, m_root), QStringList());
        // Lowercased paths of every song listed in the database, used for the stray-file search
        // below.
        QSet<QString> listed;
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
            const auto file = platform::resolveIPodPath(m_root, db.getSong(i).filename);
            // A song whose location cannot be turned into a path on the iPod fails here.
            ASSERT_TRUE(file);
            EXPECT_TRUE(QFileInfo(*file).isFile()) << "listed without its file: " << file->toStdString();
            listed.insert(lower(*file));
        }
        QStringList strays;
        // Every file in the music folders, hidden ones included, must belong to a listed song; the
        // others are collected as strays.
        for (QDirIterator it(m_root + QStringLiteral("/iPod_Control/Music"), QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (!listed.contains(lower(path)))
                strays.append(path);
        }
        EXPECT_EQ(strays, QStringList());
        QStringList ours;
        // The whole iPod is searched for names containing ".tarvex-", the mark of the program's
        // in-progress files, such as "iTunesDB.tarvex-new".
        for (QDirIterator it(m_root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.contains(QLatin1String(".tarvex-")))
                ours.append(path);
        }
        EXPECT_EQ(ours, QStringList());
        // Nothing at all may stay in the temporary folder, because the program was pointed at it
        // through TMPDIR.
        EXPECT_EQ(QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        const QString backup = m_root + QStringLiteral("/iPod_Control/iTunes/itunesdb.txBackup");
        // The backup is optional, but when it exists, libgpod must be able to read it.
        if (QFile::exists(backup)) {
            QString error;
            EXPECT_TRUE(gpodpeer::readDatabase(backup, &error)) << error.toStdString();
        }
    }

    // Removed together with its contents when the fixture is destroyed.
    QTemporaryDir m_work;
    QString m_root;
    QString m_tmp;
    QString m_pc;
};

// Four rounds of eight processes started together, alternating adds and removals. Each must either
// succeed or refuse with one of two known messages. Titles are tracked from the successful runs,
// and after each round they must match the database exactly.
TEST_F(CliUpdates, manyProcessesAtOnceLoseNothing)
{
    QStringList expected = titles();
    int succeeded = 0;
    int refused = 0;
    for (int round = 0; round < 4; ++round) {
        // One started process, kept with what a success would change.
        struct Run {
            std::unique_ptr<QProcess> process;
            QString added;  // the title an add gives; empty for a removal
        };
        std::vector<Run> runs;
        for (int p = 0; p < 8; ++p) {
            if (p % 2 == 0) {
                const QString title = QStringLiteral("Added %1.%2").arg(round).arg(p);
                runs.push_back({start({QStringLiteral("add"), QStringLiteral("--title"), title,
                                    source(QStringLiteral("add-%1-%2.mp3").arg(round).arg(p))}),
                             title});
            } else {
                // Odd p removes a song by index; for example, round 1 and p 3 give (7 + 9) % 30 =
                // 16, so the index is always between 0 and 29.
                runs.push_back({start({QStringLiteral("remove"), QString::number((round * 7 + p * 3) % 30)}), QString()});
            }
        }
        // All eight are already running; waiting in start order only decides the order in which
        // results are read.
        for (Run &run : runs) {
            ASSERT_TRUE(run.process->waitForFinished(60000));
            ASSERT_EQ(run.process->exitStatus(), QProcess::NormalExit);
            const int code = run.process->exitCode();
            const QString out = QString::fromUtf8(run.process->readAllStandardOutput());
            const QString err = QString::fromUtf8(run.process->readAllStandardError());
            // Exit 0 is a success and 1 a refusal; any other code, or an abnormal exit, fails the
            // test.
            ASSERT_TRUE(code == 0 || code == 1) << code << err.toStdString();
            if (code != 0) {
                ++refused;
                EXPECT_TRUE(err.contains(QLatin1String("modified since Tarvex was opened"))
                            || err.contains(QLatin1String("Another program is updating the iPod's database")))
                    << err.toStdString();
                continue;
            }
            ++succeeded;
            if (!run.added.isEmpty()) {
                expected.append(run.added);
            } else {
                // The first line is "Artist - Title" of the song removed.
                const QString title = out.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(" - "), 1);
                // removeOne fails when the reported title is not expected, for example when two
                // removals both report the same song.
                ASSERT_TRUE(expected.removeOne(title)) << out.toStdString();
            }
        }
        QStringList now = titles();
        std::sort(now.begin(), now.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(now, expected) << "round " << round;
        expectIPodSound();
    }
    // At least 4 of the 32 runs must succeed; the counts are also recorded in the test report.
    EXPECT_GE(succeeded, 4);
    RecordProperty("succeeded", succeeded);
    RecordProperty("refused", refused);
}

TEST_F(CliUpdates, aKilledUpdateLeavesNothingTheNextOneDoesNotClear)
{
    // No check of its own: the sound iPod checks inside the helper do all the work.
    killUpdatesAlongTheWay([] {});
}

// The SysInfo file written here makes the database report the Hash58 scheme. The starting database
// is signed first, so the signature is checked both right after each kill and after the update
// that follows it.
TEST_F(CliUpdates, aKilledUpdateOfASignedIPodLeavesAValidSignature)
{
    // An iPod Classic: every database written for it must carry its signature.
    testutil::writeFile(m_root + QStringLiteral("/iPod_Control/Device/SysInfo"),
                        "ModelNumStr: xB029\nFirewireGuid: 0x000A27001A26973B\n");
    // Captured by value in the check below.
    const QString database = m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB");
    {
        clsITunesDB db(m_root);
        db.parseDBFile();
        // Confirms the SysInfo gave the expected scheme before the database is signed with it.
        ASSERT_EQ(db.deviceSigning().scheme, SigningScheme::Hash58);
        QByteArray bytes = testutil::readFile(database);
        applyDeviceSignature(bytes, db.deviceSigning());
        testutil::writeFile(database, bytes);
    }
    // Runs after each kill and again after the update that follows it.
    killUpdatesAlongTheWay([this, database] {
        clsITunesDB db(m_root);
        db.parseDBFile();
        EXPECT_EQ(checkDatabaseSignature(database, db.deviceSigning()), SignatureState::Valid);
    });
}

TEST_F(CliUpdates, addsAndRemovesBesideAPeerThatIgnoresTheLock)
{
    // libgpod rewrites the database over and over, now and then removing a song (and its file), and
    // knows nothing of our lock. It puts its file in place by exchanging it with the database and
    // takes it back when the file it replaced is not the one it had read, so that it never undoes
    // an update it did not see: then nothing any side reported may be lost.
    const QString scratch = m_work.path() + QStringLiteral("/peer");
    // The peer checks this file's identity before it reads it and again when it swaps its copy in.
    const QString database = m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB");
    // Set by the main thread, read by the peer thread between rounds.
    std::atomic<bool> stop{false};
    // peerRemoved and peerWrites are written only by the peer thread and read only after it has
    // been joined.
    QStringList peerRemoved;
    int peerWrites = 0;
    std::thread peer([&] {
        // A fixed seed, so the peer makes the same random choices each run, though timing still
        // varies.
        QRandomGenerator random(19);
        while (!stop) {
            // Identity of the database before reading, to tell later whether it was replaced in
            // the meantime.
            const platform::FileIdentity read = platform::identityOf(database);
            QString victim;
            QString victimFile;
            QString error;
            // Now and then, and never so many that the removals below run out of songs.
            const bool removing = random.bounded(3) == 0 && peerRemoved.size() < 10;
            // Reads the iPod's database and writes the changed copy under scratch, at the path
            // taken below.
            if (!gpodpeer::rewriteDatabase(m_root, scratch, [&](gpodpeer::PeerDatabase &db) {
                    QList<int> candidates;
                    for (int i = 0; i < db.songs.size(); ++i) {
                        // Only the seeded "Song" titles can be removed, so the peer never takes a
                        // song Tarvex added during the test.
                        if (db.songs[i].title.startsWith(QLatin1String("Song ")))
                            candidates.append(i);
                    }
                    // Removes a song only on about one round in three and while fewer than 10 have
                    // been removed; otherwise the copy is written unchanged.
                    if (!removing || candidates.isEmpty())
                        return;
                    const int index = candidates.at(random.bounded(int(candidates.size())));
                    victim = db.songs[index].title;
                    victimFile = db.songs[index].ipodPath;
                    gpodpeer::removeSong(db, index);
                }, &error)) {
                continue;  // read while it was being replaced: the next round reads it again
            }
            // Where the peer's rewritten copy of the database lies before the swap.
            const QString written = scratch + QStringLiteral("/iPod_Control/iTunes/iTunesDB");
            // Replaced since it was read: the copy is dropped, unused.
            if (!(platform::identityOf(database) == read)) {
                QFile::remove(written);
                continue;
            }
            // After the exchange, `written` holds the file that was in place until then.
            if (!platform::exchangeFiles(written, database)) {
                ADD_FAILURE() << "the file system cannot exchange files";
                return;
            }
            // If the file swapped out is not the one that was read, another update landed between
            // the check and the exchange; swapping back puts that update back in place.
            if (!platform::identityOf(written).sameFileAs(read)) {
                platform::exchangeFiles(written, database);  // another update came first: ours goes
            } else {
                ++peerWrites;
                if (!victim.isEmpty()) {
                    peerRemoved.append(victim);
                    // The song's file is deleted only once its removal is in place, so a listed
                    // song never loses its file.
                    QFile::remove(*platform::resolveIPodPath(m_root, victimFile));
                }
            }
            // Whether kept or undone, what now lies at `written` is no longer needed.
            QFile::remove(written);
            QThread::msleep(20);  // room for the updates in between (their outcome is checked either way)
        }
    });
    // Stops and joins the peer on any exit from the test body, including an ASSERT's early return;
    // destroying a thread that can still be joined would call std::terminate.
    struct Stopper {
        std::atomic<bool> &stop;
        std::thread &thread;
        ~Stopper()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
        }
    } stopper{stop, peer};

    // Starting titles; the removals by both sides are applied to this list only after the peer has
    // stopped.
    QStringList expected = titles();
    QStringList tarvexRemoved;
    int succeeded = 0;
    int refused = 0;
    // Four rounds of two adds and two removals, run beside the peer.
    for (int round = 0; round < 4; ++round) {
        std::vector<std::pair<std::unique_ptr<QProcess>, QString>> runs;
        for (int p = 0; p < 4; ++p) {
            if (p % 2 == 0) {
                const QString title = QStringLiteral("Added %1.%2").arg(round).arg(p);
                runs.emplace_back(start({QStringLiteral("add"), QStringLiteral("--title"), title,
                                         source(QStringLiteral("peer-%1-%2.mp3").arg(round).arg(p))}),
                                  title);
            } else {
                // For example, round 3 and p 3 give (15 + 9) % 20 = 4.
                runs.emplace_back(start({QStringLiteral("remove"), QString::number((round * 5 + p * 3) % 20)}), QString());
            }
        }
        for (auto &[process, added] : runs) {
            ASSERT_TRUE(process->waitForFinished(60000));
            ASSERT_EQ(process->exitStatus(), QProcess::NormalExit);
            const QString out = QString::fromUtf8(process->readAllStandardOutput());
            const QString err = QString::fromUtf8(process->readAllStandardError());
            // A refusal must exit with 1 and give one of the two known reasons.
            if (process->exitCode() != 0) {
                ++refused;
                EXPECT_EQ(process->exitCode(), 1) << err.toStdString();
                EXPECT_TRUE(err.contains(QLatin1String("modified since Tarvex was opened"))
                            || err.contains(QLatin1String("Another program is updating the iPod's database")))
                    << err.toStdString();
                // A refused update must not have begun making a backup.
                EXPECT_FALSE(out.contains(QLatin1String("Creating iTunesDB backup..."))) << out.toStdString();
                continue;
            }
            ++succeeded;
            // Successful removals only record the title here; the list of expected titles is
            // reduced after the peer has stopped.
            if (!added.isEmpty())
                expected.append(added);
            else
                tarvexRemoved.append(out.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(" - "), 1));
        }
    }
    // The peer's lists are read only after this join.
    stop = true;
    peer.join();
    // Each title removed by either side must take off exactly one expected title, so a song
    // reported removed by both sides fails here.
    for (const QString &title : std::as_const(tarvexRemoved) + peerRemoved)
        EXPECT_TRUE(expected.removeOne(title)) << title.toStdString() << " removed twice";
    QStringList now = titles();
    std::sort(now.begin(), now.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(now, expected);
    expectIPodSound();
    RecordProperty("tarvexSucceeded", succeeded);
    RecordProperty("tarvexRefused", refused);
    RecordProperty("peerWrites", peerWrites);
}

// For each rename point, the removal is killed at that rename and then followed either by a start
// that only reads, or by an add. Titles, the On-The-Go list and the play counts must then all
// agree with the old state or all agree with the new one.
TEST_F(CliUpdates, aKillAtEachSwapOfTheUnitIsCompletedOrRolledBack)
{
    // Eight songs; the On-The-Go list names songs 2, 6 and 8, and each song has been played as
    // often as its number says. A removal of song 3 moves them all: the database, the On-The-Go list
    // and the play counts must change together, whatever instant the update is killed at.
    QList<dbbuilder::BuiltSong> songs;
    QList<std::pair<quint32, quint32>> counts;
    for (int id = 1; id <= 8; ++id) {
        songs.append(dbbuilder::sampleSong(id));
        counts.append({quint32(id), 20});
    }
    // Holds the database, the On-The-Go list and the play counts for every case.
    const QString itunes = m_root + QStringLiteral("/iPod_Control/iTunes");
    // Each point names the rename the removal is killed at, by source name and, where given, by
    // target name.
    const struct {
        const char *name;
        const char *from;
        const char *to;
        // Chooses whether Song 3 is expected to be gone afterwards.
        bool swapped;  // the new database was in place when the update was cut off
    } points[] = {
        {"at the database's swap", "iTunesDB.tarvex-new", "iTunesDB", false},
        {"at keeping the old database as the backup", "iTunesDB.tarvex-new", "itunesdb.txBackup", true},
        {"at the On-The-Go list's swap", "OTGPlaylistInfo.tarvex-new", nullptr, true},
        {"at the play counts' swap", "Play Counts.tarvex-new", nullptr, true},
    };
    // 4 points, each followed by both kinds of next run: 8 cases.
    for (const auto &point : points) {
        for (const bool nextIsAStart : {true, false}) {
            SCOPED_TRACE(std::string(point.name) + (nextIsAStart ? ", then a start" : ", then an update"));
            // Each case starts from scratch: music folder emptied, then the database, lists,
            // counts and song files written anew.
            QDir(m_root + QStringLiteral("/iPod_Control/Music")).removeRecursively();
            testutil::writeFile(itunes + QStringLiteral("/iTunesDB"), dbbuilder::buildDatabase(songs, {}, dbbuilder::Layout::Modern));
            // Positions 1, 5 and 7 stand for songs 2, 6 and 8, the songs the check at the end
            // expects to find.
            testutil::writeFile(itunes + QStringLiteral("/OTGPlaylistInfo"), dbbuilder::buildOnTheGo({1, 5, 7}));
            testutil::writeFile(itunes + QStringLiteral("/Play Counts"), dbbuilder::buildPlayCounts(counts));
            for (const dbbuilder::BuiltSong &song : songs)
                testutil::writeFile(*platform::resolveIPodPath(m_root, song.location), "music of " + song.title.toUtf8());

            // The preloaded library is given the rename to stop at through these variables; with
            // no target name, only the source name is set.
            QMap<QString, QString> kill{{QStringLiteral("LD_PRELOAD"), QStringLiteral(TARVEX_KILL_SHIM)},
                                        {QStringLiteral("TARVEX_KILL_RENAME_FROM"), QLatin1String(point.from)}};
            if (point.to)
                kill.insert(QStringLiteral("TARVEX_KILL_RENAME_TO"), QLatin1String(point.to));
            // Index 2 is Song 3. The run must end abnormally; a normal exit means the kill point
            // was never reached.
            EXPECT_EQ(run({QStringLiteral("remove"), QStringLiteral("2")}, nullptr, nullptr, kill), -1) << "not killed";

            // Either run must leave the cut-off removal completed or undone, as the checks below
            // require.
            if (nextIsAStart) {
                ASSERT_EQ(run({QStringLiteral("info")}), 0);
            } else {
                ASSERT_EQ(run({QStringLiteral("add"), QStringLiteral("--allow-duplicates"), QStringLiteral("--title"),
                               QStringLiteral("After"), source(QStringLiteral("after.mp3"))}),
                          0);
            }
            QStringList expected;
            for (int id = 1; id <= 8; ++id) {
                // For example, a cut at the database's swap is not yet swapped, so all 8 songs
                // stay; at every later point Song 3 is gone.
                if (id != 3 || !point.swapped)
                    expected.append(QStringLiteral("Song %1").arg(id));
            }
            if (!nextIsAStart)
                expected.append(QStringLiteral("After"));
            EXPECT_EQ(titles(), expected);

            // libgpod reads the On-The-Go list and the play counts beside the same songs as before.
            QString error;
            // Read through libgpod, the On-The-Go list and the play counts are checked against the
            // same songs.
            const auto onTheGo = gpodpeer::readOnTheGo(m_root, &error);
            ASSERT_TRUE(onTheGo) << error.toStdString();
            const auto peer = gpodpeer::readIPod(m_root, &error);
            ASSERT_TRUE(peer) << error.toStdString();
            QMap<quint32, QString> titleOf;
            QStringList playedAsNumbered;
            for (const gpodpeer::PeerSong &song : peer->songs) {
                titleOf.insert(song.id, song.title);
                // "Song 6" gives mid(5) = "6", so that song must report a play count of 6.
                if (song.title.startsWith(QLatin1String("Song ")) && song.title.mid(5).toUInt() != song.playCount)
                    playedAsNumbered.append(song.title);
            }
            QStringList listed;
            // An id missing from the peer's songs gives an empty title, which fails the comparison
            // below.
            for (quint32 id : *onTheGo)
                listed.append(titleOf.value(id));
            EXPECT_EQ(listed, (QStringList{QStringLiteral("Song 2"), QStringLiteral("Song 6"), QStringLiteral("Song 8")}));
            EXPECT_EQ(playedAsNumbered, QStringList()) << "play counts beside the wrong songs";
            // The full sound iPod check runs only after an add.
            if (!nextIsAStart)
                expectIPodSound();
            if (HasFailure())
                return;
        }
    }
}

// Out-of-range or non-numeric values must be refused with exit code 2 and the range message, and
// must leave the database untouched byte for byte. The highest allowed values must then be written
// exactly.
TEST_F(CliUpdates, numbersOutsideTheirFieldsAreRefused)
{
    const QString file = source(QStringLiteral("one.mp3"));
    const QByteArray database = testutil::readFile(m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"));
    // Each pair is just outside its field, or not a number at all.
    const QStringList refused[] = {
        {QStringLiteral("--length"), QStringLiteral("-10")},     {QStringLiteral("--length"), QStringLiteral("5000000")},
        {QStringLiteral("--bitrate"), QStringLiteral("-128")},   {QStringLiteral("--bitrate"), QStringLiteral("40000")},
        {QStringLiteral("--track"), QStringLiteral("-1")},       {QStringLiteral("--track"), QStringLiteral("65536")},
        {QStringLiteral("--length"), QStringLiteral("ten")},
    };
    for (const QStringList &option : refused) {
        QByteArray err;
        EXPECT_EQ(run(QStringList{QStringLiteral("add")} + option + QStringList{file}, nullptr, &err), 2)
            << option.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(err.contains("takes a whole number from 0 to")) << err.toStdString();
    }
    // The database must be unchanged after all the refusals.
    EXPECT_EQ(testutil::readFile(m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB")), database);

    // Edge values that must be accepted: a length of 4294967 seconds and track number 65535.
    ASSERT_EQ(run({QStringLiteral("add"), QStringLiteral("--length"), QStringLiteral("4294967"), QStringLiteral("--bitrate"),
                   QStringLiteral("320"), QStringLiteral("--track"), QStringLiteral("65535"), file}),
              0);
    QString error;
    const auto peer = gpodpeer::readDatabase(m_root, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    // 4294967 seconds is 4294967000 ms, still below 4294967295, the most 32 bits can hold; here it
    // is compared as the same 32 bits taken as a signed qint32. The refused 5000000 would need
    // 5000000000 ms.
    EXPECT_EQ(peer->songs.last().lengthMs, qint32(4294967000u));
    EXPECT_EQ(peer->songs.last().trackNr, 65535);  // the most the window's track number editor takes
    EXPECT_EQ(peer->songs.last().bitrate, 320);
    // The size stored must be the source file's exact size.
    EXPECT_EQ(peer->songs.last().sizeBytes, quint32(QFileInfo(file).size()));
}

TEST_F(CliUpdates, exactSizesAndNamesThatAreNotUtf8)
{
    // A size a float cannot hold, kept to the byte.
    const QString odd = m_pc + QStringLiteral("/odd.mp3");
    {
        // 20000001 is above 2^24, where floats are spaced 2 apart: the nearest floats are 20000000
        // and 20000002.
        QFile file(odd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(mp3maker::audioBytes(2000)), 2000);
        // The file grows to the full size beyond the 2000 audio bytes written first.
        ASSERT_TRUE(file.resize(20000001));
    }
    // A file name in Latin-1, not valid UTF-8.
    const QByteArray latin1 = QFile::encodeName(m_pc) + "/caf\xe9.mp3";
    // Known content, to compare with the copy on the iPod byte for byte.
    const QByteArray latinSong = mp3maker::audioBytes(1500) + "latin";
    {
        // The name is opened from its raw bytes, so it never passes through a QString.
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, latinSong.constData(), size_t(latinSong.size())), latinSong.size());
        ::close(fd);
    }
    // The odd-sized file is added first, so it ends up second to last in the database.
    ASSERT_EQ(run({QStringLiteral("add"), odd}), 0);
    // QProcess passes arguments as UTF-8: the raw bytes go through a shell instead.
    QProcess shell;
    // Same TMPDIR as start() uses, so expectIPodSound's check of the temporary folder holds for
    // this run too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), m_tmp);
    shell.setProcessEnvironment(env);
    // $0, $1 and $2 are the program, the iPod root and the PC folder; printf turns the octal
    // escape \351 into the raw byte 0xE9, giving the same name as the file written above.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --ipod \"$1\" add \"$(printf '%s/caf\\351.mp3' \"$2\")\""),
                                            kCli, m_root, m_pc});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    QString error;
    const auto peer = gpodpeer::readDatabase(m_root, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    ASSERT_GE(peer->songs.size(), 2);
    // The odd-sized file's size, kept exactly.
    EXPECT_EQ(peer->songs[peer->songs.size() - 2].sizeBytes, 20000001u);
    // Only the start of the title is checked, so whatever the program makes of the last byte of
    // the name is accepted.
    EXPECT_TRUE(peer->songs.last().title.startsWith(QStringLiteral("caf"))) << peer->songs.last().title.toStdString();
    const auto copied = platform::resolveIPodPath(m_root, peer->songs.last().ipodPath);
    ASSERT_TRUE(copied);
    // The copy on the iPod must hold exactly the bytes of the source.
    EXPECT_EQ(testutil::readFile(*copied), latinSong);
    expectIPodSound();
}

// Builds five songs, then removes the one whose location is the database itself. The removal must
// exit 1, the error must name iTunesDB, and stdout must report the file as not deleted, while the
// song itself still goes. A later removal must still succeed.
TEST_F(CliUpdates, aRemovalWhoseFileCannotGoExitsOne)
{
    // Song 3's location names the database itself: the song goes, the file stays, the exit says so.
    QList<dbbuilder::BuiltSong> songs;
    for (int id = 1; id <= 5; ++id)
        songs.append(dbbuilder::sampleSong(id));
    // Song 3's location is given in the database's colon-separated form.
    songs[2].location = QStringLiteral(":iPod_Control:iTunes:iTunesDB");
    testutil::writeFile(m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"),
                        dbbuilder::buildDatabase(songs, {}, dbbuilder::Layout::Modern));
    QByteArray out, err;
    // Index 2 is the third song, the one with the changed location.
    EXPECT_EQ(run({QStringLiteral("remove"), QStringLiteral("2")}, &out, &err), 1);
    EXPECT_TRUE(err.contains("iTunesDB")) << err.toStdString();
    EXPECT_TRUE(out.contains("(file not deleted: ")) << out.toStdString();
    // Five songs less the one removed.
    EXPECT_EQ(titles().size(), 4);
    // The failed deletion must not keep the next update from succeeding.
    EXPECT_EQ(run({QStringLiteral("remove"), QStringLiteral("0")}), 0);
}

}  // namespace
