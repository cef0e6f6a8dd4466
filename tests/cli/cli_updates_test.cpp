// tarvex-cli updating one iPod from several processes at once, killed at any moment, and given
// numbers and file names at the edges of what it accepts. After each: the database reads (for
// Tarvex and libgpod), every listed song has its file, every song file belongs to a listed song,
// and nothing of the program's own making is left on the iPod or in the temporary folder.
#include "database/clsITunesDB.h"
#include "database/devicesigning.h"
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
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const QString kCli = QStringLiteral(TARVEX_CLI_PATH);

QString lower(const QString &path) { return path.toLower(); }

class CliUpdates : public ::testing::Test {
protected:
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
        testutil::writeFile(m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"),
                            dbbuilder::buildDatabase(songs, {{QStringLiteral("Mix"), {2, 5, 9, 30}}}, dbbuilder::Layout::Modern));
        for (const dbbuilder::BuiltSong &song : songs)
            testutil::writeFile(*platform::resolveIPodPath(m_root, song.location), "music of " + song.title.toUtf8());
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp);
        process->setProcessEnvironment(env);
        process->start(kCli, QStringList{QStringLiteral("--ipod"), m_root} + arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    int run(const QStringList &arguments, QByteArray *out = nullptr, QByteArray *err = nullptr)
    {
        auto process = start(arguments);
        process->waitForFinished(-1);
        if (out)
            *out = process->readAllStandardOutput();
        if (err)
            *err = process->readAllStandardError();
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    QString source(const QString &name, qint64 size = 2000)
    {
        const QString path = m_pc + QLatin1Char('/') + name;
        if (!QFile::exists(path))
            testutil::writeFile(path, mp3maker::audioBytes(size) + name.toUtf8());
        return path;
    }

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
        source(QStringLiteral("big.mp3"), 24 << 20);
        source(QStringLiteral("small.mp3"));
        const auto addBig = [this] { return QStringList{QStringLiteral("add"), source(QStringLiteral("big.mp3"))}; };
        const auto removeMany = [] {
            QStringList arguments{QStringLiteral("remove")};
            for (int i = 0; i < 4; ++i)
                arguments.append(QString::number(i));
            return arguments;
        };
        for (const auto &update : {std::function<QStringList()>(addBig), std::function<QStringList()>(removeMany)}) {
            // How long a whole update takes here, to kill the next ones at points along it.
            QElapsedTimer timer;
            timer.start();
            ASSERT_EQ(run(update()), 0);
            const qint64 whole = std::max<qint64>(timer.elapsed(), 20);
            for (const double at : {0.15, 0.35, 0.5, 0.65, 0.8, 0.9, 0.97}) {
                SCOPED_TRACE(QStringLiteral("killed at %1 of %2 ms").arg(at).arg(whole).toStdString());
                auto process = start(update());
                QThread::msleep(static_cast<unsigned long>(whole * at));
                process->kill();  // SIGKILL
                process->waitForFinished(-1);
                afterEach();  // the database is the old one or the new one

                QByteArray err;
                ASSERT_EQ(run({QStringLiteral("add"), QStringLiteral("--title"), QStringLiteral("After"),
                               source(QStringLiteral("small.mp3"))},
                              nullptr, &err),
                          0)
                    << err.toStdString();
                expectIPodSound();
                afterEach();
                if (HasFailure())
                    return;
            }
        }
    }

    // Everything that must hold between updates.
    void expectIPodSound()
    {
        clsITunesDB db(m_root);
        ASSERT_NO_THROW(db.parseDBFile());
        EXPECT_TRUE(db.isUpdateAllowed()) << db.updateDisallowedReason().toStdString();
        EXPECT_EQ(dbcheck::layoutProblems(testutil::readFile(db.databasePath())), QStringList());
        EXPECT_EQ(dbcheck::peerDisagreements(db, m_root), QStringList());
        QSet<QString> listed;
        for (qint32 i = 0; i < db.nbrIPodSongs; ++i) {
            const auto file = platform::resolveIPodPath(m_root, db.getSong(i).filename);
            ASSERT_TRUE(file);
            EXPECT_TRUE(QFileInfo(*file).isFile()) << "listed without its file: " << file->toStdString();
            listed.insert(lower(*file));
        }
        QStringList strays;
        for (QDirIterator it(m_root + QStringLiteral("/iPod_Control/Music"), QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (!listed.contains(lower(path)))
                strays.append(path);
        }
        EXPECT_EQ(strays, QStringList());
        QStringList ours;
        for (QDirIterator it(m_root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.contains(QLatin1String(".tarvex-")))
                ours.append(path);
        }
        EXPECT_EQ(ours, QStringList());
        EXPECT_EQ(QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        const QString backup = m_root + QStringLiteral("/iPod_Control/iTunes/itunesdb.txBackup");
        if (QFile::exists(backup)) {
            QString error;
            EXPECT_TRUE(gpodpeer::readDatabase(backup, &error)) << error.toStdString();
        }
    }

    QTemporaryDir m_work;
    QString m_root;
    QString m_tmp;
    QString m_pc;
};

TEST_F(CliUpdates, manyProcessesAtOnceLoseNothing)
{
    QStringList expected = titles();
    int succeeded = 0;
    int refused = 0;
    for (int round = 0; round < 4; ++round) {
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
                runs.push_back({start({QStringLiteral("remove"), QString::number((round * 7 + p * 3) % 30)}), QString()});
            }
        }
        for (Run &run : runs) {
            ASSERT_TRUE(run.process->waitForFinished(60000));
            ASSERT_EQ(run.process->exitStatus(), QProcess::NormalExit);
            const int code = run.process->exitCode();
            const QString out = QString::fromUtf8(run.process->readAllStandardOutput());
            const QString err = QString::fromUtf8(run.process->readAllStandardError());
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
                ASSERT_TRUE(expected.removeOne(title)) << out.toStdString();
            }
        }
        QStringList now = titles();
        std::sort(now.begin(), now.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(now, expected) << "round " << round;
        expectIPodSound();
    }
    EXPECT_GE(succeeded, 4);
    RecordProperty("succeeded", succeeded);
    RecordProperty("refused", refused);
}

TEST_F(CliUpdates, aKilledUpdateLeavesNothingTheNextOneDoesNotClear)
{
    killUpdatesAlongTheWay([] {});
}

TEST_F(CliUpdates, aKilledUpdateOfASignedIPodLeavesAValidSignature)
{
    // An iPod Classic: every database written for it must carry its signature.
    testutil::writeFile(m_root + QStringLiteral("/iPod_Control/Device/SysInfo"),
                        "ModelNumStr: xB029\nFirewireGuid: 0x000A27001A26973B\n");
    const QString database = m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB");
    {
        clsITunesDB db(m_root);
        db.parseDBFile();
        ASSERT_EQ(db.deviceSigning().scheme, SigningScheme::Hash58);
        QByteArray bytes = testutil::readFile(database);
        applyDeviceSignature(bytes, db.deviceSigning());
        testutil::writeFile(database, bytes);
    }
    killUpdatesAlongTheWay([this, database] {
        clsITunesDB db(m_root);
        db.parseDBFile();
        EXPECT_EQ(checkDatabaseSignature(database, db.deviceSigning()), SignatureState::Valid);
    });
}

TEST_F(CliUpdates, numbersOutsideTheirFieldsAreRefused)
{
    const QString file = source(QStringLiteral("one.mp3"));
    const QByteArray database = testutil::readFile(m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"));
    const QStringList refused[] = {
        {QStringLiteral("--length"), QStringLiteral("-10")},     {QStringLiteral("--length"), QStringLiteral("5000000")},
        {QStringLiteral("--bitrate"), QStringLiteral("-128")},   {QStringLiteral("--bitrate"), QStringLiteral("40000")},
        {QStringLiteral("--track"), QStringLiteral("-1")},       {QStringLiteral("--track"), QStringLiteral("4294967296")},
        {QStringLiteral("--length"), QStringLiteral("ten")},
    };
    for (const QStringList &option : refused) {
        QByteArray err;
        EXPECT_EQ(run(QStringList{QStringLiteral("add")} + option + QStringList{file}, nullptr, &err), 2)
            << option.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(err.contains("takes a whole number from 0 to")) << err.toStdString();
    }
    EXPECT_EQ(testutil::readFile(m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB")), database);

    ASSERT_EQ(run({QStringLiteral("add"), QStringLiteral("--length"), QStringLiteral("4294967"), QStringLiteral("--bitrate"),
                   QStringLiteral("320"), QStringLiteral("--track"), QStringLiteral("2147483647"), file}),
              0);
    QString error;
    const auto peer = gpodpeer::readDatabase(m_root, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    EXPECT_EQ(peer->songs.last().lengthMs, qint32(4294967000u));
    EXPECT_EQ(peer->songs.last().trackNr, 2147483647);
    EXPECT_EQ(peer->songs.last().bitrate, 320);
    EXPECT_EQ(peer->songs.last().sizeBytes, quint32(QFileInfo(file).size()));
}

TEST_F(CliUpdates, exactSizesAndNamesThatAreNotUtf8)
{
    // A size a float cannot hold, kept to the byte.
    const QString odd = m_pc + QStringLiteral("/odd.mp3");
    {
        QFile file(odd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(mp3maker::audioBytes(2000)), 2000);
        ASSERT_TRUE(file.resize(20000001));
    }
    // A file name in Latin-1, not valid UTF-8.
    const QByteArray latin1 = QFile::encodeName(m_pc) + "/caf\xe9.mp3";
    const QByteArray latinSong = mp3maker::audioBytes(1500) + "latin";
    {
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, latinSong.constData(), size_t(latinSong.size())), latinSong.size());
        ::close(fd);
    }
    ASSERT_EQ(run({QStringLiteral("add"), odd}), 0);
    // QProcess passes arguments as UTF-8: the raw bytes go through a shell instead.
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), m_tmp);
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --ipod \"$1\" add \"$(printf '%s/caf\\351.mp3' \"$2\")\""),
                                            kCli, m_root, m_pc});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    QString error;
    const auto peer = gpodpeer::readDatabase(m_root, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    ASSERT_GE(peer->songs.size(), 2);
    EXPECT_EQ(peer->songs[peer->songs.size() - 2].sizeBytes, 20000001u);
    EXPECT_TRUE(peer->songs.last().title.startsWith(QStringLiteral("caf"))) << peer->songs.last().title.toStdString();
    const auto copied = platform::resolveIPodPath(m_root, peer->songs.last().ipodPath);
    ASSERT_TRUE(copied);
    EXPECT_EQ(testutil::readFile(*copied), latinSong);
    expectIPodSound();
}

TEST_F(CliUpdates, aRemovalWhoseFileCannotGoExitsOne)
{
    // Song 3's location names the database itself: the song goes, the file stays, the exit says so.
    QList<dbbuilder::BuiltSong> songs;
    for (int id = 1; id <= 5; ++id)
        songs.append(dbbuilder::sampleSong(id));
    songs[2].location = QStringLiteral(":iPod_Control:iTunes:iTunesDB");
    testutil::writeFile(m_root + QStringLiteral("/iPod_Control/iTunes/iTunesDB"),
                        dbbuilder::buildDatabase(songs, {}, dbbuilder::Layout::Modern));
    QByteArray out, err;
    EXPECT_EQ(run({QStringLiteral("remove"), QStringLiteral("2")}, &out, &err), 1);
    EXPECT_TRUE(err.contains("iTunesDB")) << err.toStdString();
    EXPECT_TRUE(out.contains("(file not deleted: ")) << out.toStdString();
    EXPECT_EQ(titles().size(), 4);
    EXPECT_EQ(run({QStringLiteral("remove"), QStringLiteral("0")}), 0);
}

}  // namespace
