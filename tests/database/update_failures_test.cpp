// Every file operation of an addition and of a removal made to fail in turn. A failure before the
// new database is in place leaves the iPod exactly as it was (database, backup, On-The-Go list, song
// files), leaves no temporary or half-copied file behind, says so in its result (the step that failed,
// the file, one message), and the next update works. A failure after that leaves the new database
// complete and readable. The database never shows a message box itself.
#include "database/clsITunesDB.h"
#include "platform/fileops.h"
#include "platform/ipodpath.h"
#include "platform/runtimefailure.h"
#include "platform/testing/scriptedmessagebox.h"
#include "tests/support/dbcheck.h"
#include "tests/support/testutil.h"
#include "tests/support/updatecheck.h"
#include "tools/dbbuilder/dbbuilder.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

using platform::FileOp;
using platform::opName;

static void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

enum class Source { Libgpod, Old12, Old13 };

const char *sourceName(Source source)
{
    switch (source) {
    case Source::Libgpod: return "Libgpod";
    case Source::Old12: return "Old12";
    case Source::Old13: return "Old13";
    }
    return "?";
}

struct Call {
    FileOp op;
    QString path;
};

const QString kChangedOnDisk = QStringLiteral(
    "The iPod's database seems to have been modified since Tarvex was opened.  Make sure all iPod programs are closed "
    "(especially iTunes) and press F5 to read it again.");
const QString kNotUpdated = QStringLiteral("Tarvex could not update the iPod's database, which was left as it was.");
const QString kDatabase = QStringLiteral("iPod_Control/iTunes/iTunesDB");
const QString kBackup = QStringLiteral("iPod_Control/iTunes/itunesdb.txBackup");
const QString kAside = QStringLiteral("iPod_Control/iTunes/itunesdb.txBackup.tarvex-old");
const QString kLock = QStringLiteral("iPod_Control/iTunes/iTunesDB.tarvex-lock");
const QString kNotTidied = QStringLiteral("The songs were removed from the iPod's database, but not everything could be tidied up");

// Every file below `root`, by relative path, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString &root)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), testutil::readFile(path));
    }
    return files;
}

// The files that are not in both, or not the same in both.
QStringList differences(const QMap<QString, QByteArray> &now, const QMap<QString, QByteArray> &before)
{
    QStringList found;
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (!before.contains(it.key()))
            found.append(QStringLiteral("new: ") + it.key());
        else if (before.value(it.key()) != it.value())
            found.append(QStringLiteral("changed: ") + it.key());
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!now.contains(it.key()))
            found.append(QStringLiteral("gone: ") + it.key());
    }
    return found;
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (QFileInfo(path).isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// Files the program makes on the way and must never leave behind.
QStringList leftovers(const QString &root)
{
    QStringList found;
    for (const QString &path : filesBelow(root).keys()) {
        if (path.contains(QLatin1String(".tarvex-")))
            found.append(path);
    }
    return found;
}

class UpdateFailures : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override
    {
        // The new database is assembled in the temporary folder: one of the test's own, to look into.
        m_savedTmp = qgetenv("TMPDIR");
        m_tmp = m_work.path() + QStringLiteral("/tmp");
        QDir().mkpath(m_tmp);
        qputenv("TMPDIR", m_tmp.toLocal8Bit());
        ASSERT_EQ(QDir::tempPath(), m_tmp);

        m_baseline = m_work.path() + QStringLiteral("/baseline");
        m_pc = m_work.path() + QStringLiteral("/pc");
        QDir().mkpath(m_baseline + QStringLiteral("/iPod_Control/iTunes"));
        QDir().mkpath(m_pc);
        const QString itunes = m_baseline + QStringLiteral("/iPod_Control/iTunes");
        if (GetParam() == Source::Libgpod) {
            gpodpeer::PeerDatabase older = gpodpeer::makeVariedDatabase(5, 1);
            QString error;
            ASSERT_TRUE(gpodpeer::writeDatabase(m_baseline, older, {}, &error)) << error.toStdString();
            QFile::rename(itunes + QStringLiteral("/iTunesDB"), itunes + QStringLiteral("/itunesdb.txBackup"));
            gpodpeer::PeerDatabase peer = gpodpeer::makeVariedDatabase(30, 5);
            ASSERT_TRUE(gpodpeer::writeDatabase(m_baseline, peer, {3, 29, 10, 4}, &error)) << error.toStdString();
        } else {
            QList<dbbuilder::BuiltSong> songs;
            for (int id = 1; id <= 9; ++id)
                songs.append(dbbuilder::sampleSong(id));
            dbbuilder::BuiltPlaylist podcasts{QStringLiteral("Podcasts"), {2, 5, 9}};
            podcasts.podcast = true;
            const dbbuilder::Layout layout = GetParam() == Source::Old12 ? dbbuilder::Layout::Old12 : dbbuilder::Layout::Old13;
            testutil::writeFile(itunes + QStringLiteral("/itunesdb.txBackup"),
                                dbbuilder::buildDatabase(songs.mid(0, 4), {}, layout));
            testutil::writeFile(itunes + QStringLiteral("/iTunesDB"),
                                dbbuilder::buildDatabase(songs, {{QStringLiteral("Mix"), {2, 5, 6, 9, 5}}, podcasts,
                                                                 {QStringLiteral("Empty"), {}}},
                                                         layout));
            testutil::writeFile(itunes + QStringLiteral("/OTGPlaylistInfo"), dbbuilder::buildOnTheGo({8, 1, 5}));
        }
        clsITunesDB db(m_baseline);
        db.parseDBFile();
        ASSERT_TRUE(db.isUpdateAllowed()) << db.updateDisallowedReason().toStdString();
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
            const QString file = *platform::resolveIPodPath(m_baseline, db.getSong(i).filename);
            testutil::writeFile(file, QByteArray("audio of song ") + QByteArray::number(db.getSong(i).ID));
        }
        m_last = db.nbrIPodSongs - 1;
        // A small song file and one that is copied in two pieces.
        testutil::writeFile(m_pc + QStringLiteral("/small.mp3"), QByteArray(3000, 's'));
        testutil::writeFile(m_pc + QStringLiteral("/big.mp3"), QByteArray(1536 * 1024, 'b'));
    }

    void TearDown() override
    {
        platform::setFaultHook({});
        EXPECT_TRUE(m_box.shown().isEmpty()) << "the database showed a message box: " << m_box.lastText().toStdString();
        if (m_savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
    }

    // A fresh copy of the baseline iPod.
    QString freshIPod()
    {
        const QString root = m_work.path() + QStringLiteral("/ipod%1").arg(++m_copies);
        copyTree(m_baseline, root);
        return root;
    }

    // A fresh copy without the folders below Music, so that an addition makes the folders it needs.
    QString freshIPodWithoutSongFolders()
    {
        const QString root = freshIPod();
        QDir music(root + QStringLiteral("/iPod_Control/Music"));
        for (const QString &folder : music.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(music.filePath(folder)).removeRecursively();
        return root;
    }

    // Whether two runs' calls are the same step: the same operation on the same file of their own
    // iPod. Song files and their folders are chosen at random, so any two of those match.
    static bool sameCall(const Call &a, const QString &rootA, const Call &b, const QString &rootB)
    {
        if (a.op != b.op)
            return false;
        const auto isSongFile = [](const Call &call) {
            return call.path.contains(QLatin1String("/Music/"), Qt::CaseInsensitive);
        };
        if (isSongFile(a) || isSongFile(b))
            return isSongFile(a) == isSongFile(b);
        const auto relative = [](const QString &path, const QString &root) {
            return path.startsWith(root) ? path.mid(root.size()) : path;
        };
        return relative(a.path, rootA) == relative(b.path, rootB);
    }

    // The step a failing call belongs to: the song files and their folders, the swap (the copy of
    // the new database beside the old one and the renames), or the assembly of the new database.
    UpdateStep stepOf(const Call &call) const
    {
        if (call.path.startsWith(m_pc) || call.path.contains(QLatin1String("/Music/"), Qt::CaseInsensitive))
            return UpdateStep::CopySongFile;
        if (call.op == FileOp::Copy || call.op == FileOp::Rename || call.path.endsWith(QLatin1String(".tarvex-new"))
            || call.path.endsWith(QLatin1String(".tarvex-old")) || call.path.endsWith(QLatin1String("txBackup")))
            return UpdateStep::Swap;
        return UpdateStep::Assemble;
    }

    // A failure before the swap: a failed result with one message (the guard's when it could not
    // read the database) that names the step and the file, every file as it was, and nothing left in
    // the temporary folder.
    void expectRefusedAndUntouched(const UpdateResult &result, const Call &failed, bool guardFailed, const QString &root,
                                   const QMap<QString, QByteArray> &before) const
    {
        EXPECT_FALSE(result.succeeded);
        if (guardFailed) {
            EXPECT_EQ(result.step, UpdateStep::DatabaseChanged);
            EXPECT_EQ(result.message.kind, MessageKind::Information);
            EXPECT_EQ(result.message.text, kChangedOnDisk);
        } else {
            EXPECT_EQ(result.step, stepOf(failed)) << static_cast<int>(result.step);
            EXPECT_EQ(result.message.kind, MessageKind::Error);
            EXPECT_TRUE(result.message.text.startsWith(kNotUpdated)) << result.message.text.toStdString();
            EXPECT_TRUE(result.message.text.contains(failed.path)) << result.message.text.toStdString();
            EXPECT_EQ(result.file, failed.path);
        }
        EXPECT_EQ(differences(filesBelow(root), before), QStringList());
        EXPECT_EQ(QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A failing read of the database before the swap: the update cannot tell that the file is still
    // the one read, and says that it changed.
    static bool readingTheDatabase(const Call &failed, clsITunesDB &db)
    {
        return (failed.op == FileOp::Open || failed.op == FileOp::Read) && failed.path == db.databasePath();
    }

    QList<qint32> removal() const { return {m_last, 0, 3, 4, 3}; }  // unordered, 3 twice, 3-4 adjacent

    UpdateResult add(clsITunesDB &db)
    {
        for (const char *name : {"small", "big"}) {
            clsSong song;
            song.Title = QString::fromLatin1(name);
            song.Artist = QStringLiteral("Failure Injection");
            song.filename = m_pc + QStringLiteral("/%1.mp3").arg(QLatin1String(name));
            song.filesize = float(QFileInfo(song.filename).size());
            song.length = 3;
            EXPECT_TRUE(updatecheck::succeededQuietly(db.addSongToWriteList(song)));
        }
        return db.writeChangesToFile();
    }

    // Runs `update` with the fault hook failing call number `failAt` (never: -1), and records the calls.
    template <typename Update>
    auto withFault(int failAt, QList<Call> &calls, std::optional<Call> &failed, Update update)
    {
        calls.clear();
        failed.reset();
        platform::setFaultHook([&calls, &failed, failAt](FileOp op, const QString &path) {
            calls.append({op, path});
            if (calls.size() - 1 != failAt)
                return false;
            failed = Call{op, path};
            return true;
        });
        struct Unhook {
            ~Unhook() { platform::setFaultHook({}); }
        } unhook;
        return update();
    }

    // The database at `root` as it should be after a successful update: true headers, what libgpod
    // reads agrees with our reader, the songs expected, the backup the database before.
    void expectUpdated(const QString &root, const QList<qint32> &expectedIDs, const QByteArray &previous,
                       const QStringList &allowedLeftovers = {})
    {
        EXPECT_EQ(dbcheck::layoutProblems(testutil::readFile(root + QLatin1Char('/') + kDatabase)), QStringList());
        EXPECT_EQ(testutil::readFile(root + QLatin1Char('/') + kBackup), previous);
        clsITunesDB db(root);
        db.parseDBFile();
        EXPECT_TRUE(db.isUpdateAllowed()) << db.updateDisallowedReason().toStdString();
        QList<qint32> ids;
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
            ids.append(db.getSong(i).ID);
        EXPECT_EQ(ids, expectedIDs);
        EXPECT_EQ(dbcheck::peerDisagreements(db, root), QStringList());
        EXPECT_EQ(leftovers(root), allowedLeftovers);
        EXPECT_EQ(QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    QList<qint32> idsAt(const QString &root)
    {
        clsITunesDB db(root);
        db.parseDBFile();
        QList<qint32> ids;
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
            ids.append(db.getSong(i).ID);
        return ids;
    }

    platform::ScriptedMessageBox m_box;  // only to see that no box is ever shown
    QTemporaryDir m_work;
    QByteArray m_savedTmp;
    QString m_tmp;
    QString m_baseline;
    QString m_pc;
    qint32 m_last = 0;
    int m_copies = 0;
};

}  // namespace

TEST_P(UpdateFailures, eachOperationOfAnAdditionFailsCleanly)
{
    // The operations of a clean addition whose two songs go to two folders that must be made.
    QList<Call> clean;
    QString cleanRoot;
    std::optional<Call> failed;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString root = freshIPodWithoutSongFolders();
        cleanRoot = root;
        clsITunesDB db(root);
        db.parseDBFile();
        ASSERT_TRUE(updatecheck::succeededQuietly(withFault(-1, clean, failed, [&] { return add(db); })));
        if (std::count_if(clean.begin(), clean.end(), [](const Call &call) { return call.op == FileOp::MakeDir; }) == 2)
            break;
    }
    // The new database is in place once the staged file is renamed over it (or exchanged with it).
    qsizetype swapped = -1;
    for (qsizetype i = 1; i < clean.size() && swapped < 0; ++i) {
        if (clean[i].op == FileOp::Rename && clean[i].path.endsWith(kDatabase)
            && clean[i - 1].path.endsWith(QLatin1String(".tarvex-new")))
            swapped = i;
    }
    ASSERT_GT(swapped, 0);
    std::set<QString> opsSeen;
    for (const Call &call : std::as_const(clean))
        opsSeen.insert(opName(call.op));
    for (FileOp op : {FileOp::Open, FileOp::Read, FileOp::Write, FileOp::Sync, FileOp::Copy, FileOp::Rename,
                      FileOp::Remove, FileOp::MakeDir})
        EXPECT_TRUE(opsSeen.count(opName(op))) << "an addition uses " << opName(op).toStdString();

    const QList<qint32> oldIDs = idsAt(m_baseline);
    std::set<QString> opsFailed;
    for (int k = 0; k < int(clean.size()); ++k) {
        // The folders chosen are random: a run whose k-th call is not the recorded one is run again.
        bool matched = false;
        for (int attempt = 0; attempt < 5 && !matched; ++attempt) {
            const QString root = freshIPodWithoutSongFolders();
            const QMap<QString, QByteArray> before = filesBelow(root);
            clsITunesDB db(root);
            db.parseDBFile();
            const qint32 n = db.nextSongID();

            UpdateResult written;
            QList<Call> calls;
            EXPECT_NO_THROW(written = withFault(k, calls, failed, [&] { return add(db); }));
            if (!failed || !sameCall(*failed, root, clean[k], cleanRoot))
                continue;
            matched = true;
            SCOPED_TRACE(QStringLiteral("failing call %1: %2 %3").arg(k).arg(opName(failed->op), failed->path).toStdString());
            opsFailed.insert(opName(failed->op));

            if (failed->op == FileOp::Remove && failed->path.endsWith(QLatin1String(".tarvex-old"))) {
                // The new database is in place and only the old backup's side file could not go: the
                // update stands, and the next one replaces the side file.
                EXPECT_TRUE(updatecheck::succeededQuietly(written));
                EXPECT_EQ(leftovers(root), QStringList{kAside});
                EXPECT_EQ(testutil::readFile(root + QLatin1Char('/') + kAside), before.value(kBackup));
                clsITunesDB next(root);
                next.parseDBFile();
                const QByteArray beforeNext = testutil::readFile(root + QLatin1Char('/') + kDatabase);
                EXPECT_TRUE(updatecheck::succeededQuietly(add(next)));
                expectUpdated(root, oldIDs + QList<qint32>{n, n + 1, n + 2, n + 3}, beforeNext);
                continue;
            }

            if (k > swapped) {
                // After the swap the update stands: the previous database is still kept as the backup
                // (from the bytes that were read), and the notice names what did not work out.
                EXPECT_TRUE(written.succeeded);
                EXPECT_EQ(written.step, UpdateStep::TidyUp);
                EXPECT_EQ(written.file, failed->path);
                EXPECT_TRUE(written.message.text.contains(failed->path)) << written.message.text.toStdString();
                expectUpdated(root, oldIDs + QList<qint32>{n, n + 1}, before.value(kDatabase));
                continue;
            }

            // Everything as it was, file for file (new empty folders aside): no copied song, no temporary.
            expectRefusedAndUntouched(written, *failed, readingTheDatabase(*failed, db), root, before);

            // The same object takes the next addition without a read in between; IDs are not given twice.
            EXPECT_TRUE(updatecheck::succeededQuietly(add(db)));
            expectUpdated(root, oldIDs + QList<qint32>{n + 2, n + 3}, before.value(kDatabase));
            clsITunesDB reread(root);
            reread.parseDBFile();
            for (qint32 i : {reread.nbrIPodSongs - 2, reread.nbrIPodSongs - 1}) {
                const clsSong &song = reread.getSong(i);
                EXPECT_EQ(testutil::readFile(*platform::resolveIPodPath(root, song.filename)),
                          testutil::readFile(m_pc + QLatin1Char('/') + song.Title + QStringLiteral(".mp3")));
            }
        }
        EXPECT_TRUE(matched) << "call " << k << " (" << opName(clean[k].op).toStdString() << ") was never reached";
    }
    EXPECT_EQ(opsFailed, opsSeen);
}

TEST_P(UpdateFailures, eachOperationOfARemovalFailsCleanly)
{
    QList<Call> clean;
    std::optional<Call> failed;
    QList<qint32> expectedIDs;
    {
        const QString root = freshIPod();
        clsITunesDB db(root);
        db.parseDBFile();
        QList<qint32> selection = removal();
        const QSet<qint32> removed(selection.begin(), selection.end());
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
            if (!removed.contains(i))
                expectedIDs.append(db.getSong(i).ID);
        }
        ASSERT_TRUE(updatecheck::succeededQuietly(withFault(-1, clean, failed, [&] { return db.removeSongsFromIPod(selection); })));
    }
    // The new database is in place once the staged file is renamed over it; the read that follows
    // begins with the next opening of the database.
    qsizetype swapped = -1;
    qsizetype reread = -1;
    for (qsizetype i = 1; i < clean.size(); ++i) {
        if (clean[i].op == FileOp::Rename && clean[i].path.endsWith(kDatabase)
            && clean[i - 1].path.endsWith(QLatin1String(".tarvex-new")))
            swapped = i;
        if (swapped >= 0 && reread < 0 && clean[i].op == FileOp::Open && clean[i].path.endsWith(kDatabase))
            reread = i;
    }
    ASSERT_GT(swapped, 0);
    ASSERT_GT(reread, swapped);

    std::set<QString> opsFailed;
    for (int k = 0; k < int(clean.size()); ++k) {
        const QString root = freshIPod();
        const QMap<QString, QByteArray> before = filesBelow(root);
        clsITunesDB db(root);
        db.parseDBFile();
        QList<qint32> selection = removal();

        std::optional<UpdateResult> result;
        std::optional<QString> thrown;
        QList<Call> calls;
        try {
            result = withFault(k, calls, failed, [&] { return db.removeSongsFromIPod(selection); });
        } catch (const platform::RuntimeFailure &failure) {
            thrown = failure.description();
        }
        if (!failed) {
            ADD_FAILURE() << "call " << k << " never came";
            continue;
        }
        SCOPED_TRACE(QStringLiteral("failing call %1: %2 %3").arg(k).arg(opName(failed->op), failed->path).toStdString());
        EXPECT_EQ(failed->op, clean[k].op);
        opsFailed.insert(opName(failed->op));

        if (k <= swapped) {
            // Before the swap: nothing changed, one message, and the same object removes the songs next.
            ASSERT_TRUE(result);
            expectRefusedAndUntouched(*result, *failed, readingTheDatabase(*failed, db), root, before);
            EXPECT_TRUE(updatecheck::succeededQuietly(db.removeSongsFromIPod(selection)));
            expectUpdated(root, expectedIDs, before.value(kDatabase));
            continue;
        }

        // After the swap the update stands: the new database is complete, the old one is the backup.
        QStringList left;
        if (failed->op == FileOp::Rename && failed->path.contains(QLatin1String("OTGPlaylistInfo"))) {
            // The On-The-Go list did not follow at once: the journal stays in the lock file, and the
            // next start (the read below) puts the list in place; the next update clears the journal.
            left = QStringList{kLock};
        }
        if (failed->op == FileOp::Remove && failed->path.endsWith(QLatin1String(".tarvex-old"))) {
            // Only the old backup's side file stays, to be replaced by the next update.
            ASSERT_TRUE(result);
            EXPECT_TRUE(updatecheck::succeededQuietly(*result));
            left = QStringList{kAside};
        } else if (k < reread) {
            // Tidying up (deleting the song files, following the On-The-Go list) is reported as a
            // notice of the success.
            ASSERT_TRUE(result);
            EXPECT_TRUE(result->succeeded);
            EXPECT_EQ(result->step, UpdateStep::TidyUp);
            EXPECT_EQ(result->message.kind, MessageKind::Error);
            EXPECT_TRUE(result->message.text.startsWith(kNotTidied)) << result->message.text.toStdString();
            EXPECT_TRUE(result->message.text.contains(failed->path)) << result->message.text.toStdString();
            EXPECT_EQ(result->file, failed->path);
            if (failed->op == FileOp::Remove) {
                EXPECT_TRUE(QFileInfo::exists(failed->path));
            }
        } else {
            // The read that follows the update fails: the program ends as after a failed start-up read.
            EXPECT_TRUE(thrown) << "no failure reported";
            EXPECT_FALSE(result);
        }
        expectUpdated(root, expectedIDs, before.value(kDatabase), left);

        // The next removal works.
        clsITunesDB next(root);
        next.parseDBFile();
        const QByteArray beforeNext = testutil::readFile(root + QLatin1Char('/') + kDatabase);
        QList<qint32> first{0};
        EXPECT_TRUE(updatecheck::succeededQuietly(next.removeSongsFromIPod(first)));
        expectUpdated(root, expectedIDs.mid(1), beforeNext);
    }
    std::set<QString> opsSeen;
    for (const Call &call : std::as_const(clean))
        opsSeen.insert(opName(call.op));
    EXPECT_EQ(opsFailed, opsSeen);
}

INSTANTIATE_TEST_SUITE_P(Sources, UpdateFailures, ::testing::Values(Source::Libgpod, Source::Old12, Source::Old13),
                         [](const ::testing::TestParamInfo<Source> &param) { return std::string(sourceName(param.param)); });
