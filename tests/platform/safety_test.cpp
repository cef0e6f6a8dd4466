// The file-system pieces that keep updates safe: the update lock and its journal, the digest of a
// whole file taken in any order, files that are not regular, and where song files may be written
// or deleted.
#include "platform/binaryfile.h"
#include "platform/blockdigest.h"
#include "platform/filelock.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "platform/songfiles.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::FileLock;

TEST(FileLock, OneHolderAtATimeTheOtherWaitsBoundedThenGivesUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("iTunesDB.tarvex-lock"));
    FileLock first;
    ASSERT_EQ(first.acquire(path, 0), FileLock::Outcome::Acquired);
    EXPECT_TRUE(QFile::exists(path));

    FileLock second;  // another object of the same process is kept out as well as another process
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(second.acquire(path, 300), FileLock::Outcome::Busy);
    EXPECT_GE(waited.elapsed(), 280);
    EXPECT_LT(waited.elapsed(), 3000);
    EXPECT_FALSE(second.held());

    first.release();
    EXPECT_FALSE(QFile::exists(path));  // the lock file goes with its holder
    EXPECT_EQ(second.acquire(path, 0), FileLock::Outcome::Acquired);
    EXPECT_TRUE(second.leftByKilledHolder().isEmpty());
}

TEST(FileLock, TheJournalOfAKilledHolderReachesTheNextOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lock"));
    // A holder killed on the way leaves its file, unlocked, with what it recorded.
    testutil::writeFile(path, "iPod_Control/Music/F01/9.mp3\n");
    FileLock next;
    ASSERT_EQ(next.acquire(path, 0), FileLock::Outcome::Acquired);
    EXPECT_EQ(next.leftByKilledHolder(), "iPod_Control/Music/F01/9.mp3\n");
    next.record("mine\n");
    EXPECT_EQ(testutil::readFile(path), "mine\n");
    next.release();
    EXPECT_FALSE(QFile::exists(path));

    // A lock file that cannot be made is a failure with a reason, not a wait.
    FileLock nowhere;
    EXPECT_EQ(nowhere.acquire(dir.filePath(QStringLiteral("missing/lock")), 1000), FileLock::Outcome::Failed);
    EXPECT_FALSE(nowhere.errorString().isEmpty());
}

TEST(BlockDigest, FedInAnyOrderItMatchesTheFileReadInOne)
{
    QRandomGenerator random(7);
    for (const qint64 length : {0LL, 1LL, 65535LL, 65536LL, 65537LL, 300000LL, 5000000LL}) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        const auto fromBytes = [&bytes](qint64 offset, qint64 size, char *buffer) {
            std::memcpy(buffer, bytes.constData() + offset, size_t(size));
        };
        platform::BlockDigest whole(length);
        const quint64 expected = whole.finish(fromBytes);

        platform::BlockDigest scattered(length);  // pieces at odd places, some twice, some never
        for (int piece = 0; piece < 20 && length > 0; ++piece) {
            const qint64 offset = random.bounded(length);
            const qint64 size = std::min<qint64>(length - offset, 1 + random.bounded(200000));
            scattered.feed(offset, bytes.constData() + offset, size);
        }
        EXPECT_EQ(scattered.finish(fromBytes), expected) << length;

        if (length > 0) {
            QByteArray changed = bytes;
            changed[qsizetype(length / 2)] = char(changed[qsizetype(length / 2)] ^ 1);
            platform::BlockDigest other(length);
            EXPECT_NE(other.finish([&changed](qint64 offset, qint64 size, char *buffer) {
                std::memcpy(buffer, changed.constData() + offset, size_t(size));
            }), expected) << length;
        }
    }
}

TEST(BinaryFileDigest, TheDigestTakenDuringAReadIsTheWholeFilesAndAFifoIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    QByteArray bytes(3 * 1024 * 1024 + 17, 'x');
    for (qsizetype i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i / 4096);
    testutil::writeFile(path, bytes);
    quint64 plain = 0;
    {
        platform::BinaryFile file(path, platform::BinaryFile::Mode::Read);
        plain = file.finishDigest();
    }
    {
        platform::BinaryFile file(path, platform::BinaryFile::Mode::Read, 1000);
        file.trackDigest();
        file.peek(2 * 1024 * 1024, 10);  // a jump, then a pass from the start
        for (qint64 at = 0; at + 4 <= bytes.size(); at += 997)
            file.readU32(at);
        EXPECT_EQ(file.finishDigest(), plain);
    }
    {
        // A reader's forward pass of small peeks at odd places: every block is hashed on the way,
        // so the digest needs no read of its own (one would fail here).
        platform::BinaryFile file(path, platform::BinaryFile::Mode::Read, 256 * 1024);
        file.trackDigest();
        for (qint64 at = 3; at + 12 <= bytes.size(); at += 4099)
            file.peek(at, 12);
        file.peek(bytes.size() - 12, 12);
        platform::setFaultHook([](platform::FileOp op, const QString &) { return op == platform::FileOp::Read; });
        quint64 digest = 0;
        EXPECT_NO_THROW(digest = file.finishDigest());
        platform::setFaultHook({});
        EXPECT_EQ(digest, plain);
    }

    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(platform::BinaryFile(fifo, platform::BinaryFile::Mode::Read), platform::RuntimeFailure);
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(SongFiles, OnlyRegularFilesReallyInTheMusicFolder)
{
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("iPod_Control/Music"));
    QDir().mkpath(music + QStringLiteral("/F00"));
    QDir().mkpath(dir.filePath(QStringLiteral("outside")));
    testutil::writeFile(music + QStringLiteral("/F00/a.mp3"), "a");
    testutil::writeFile(dir.filePath(QStringLiteral("outside/b.mp3")), "b");
    testutil::writeFile(dir.filePath(QStringLiteral("iPod_Control/iTunesDB")), "db");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), music + QStringLiteral("/F01")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside/b.mp3")), music + QStringLiteral("/F00/link.mp3")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(music + QStringLiteral("/F00/fifo.mp3")).constData(), 0600), 0);
    const QString realMusic = platform::realPathOf(music);

    const struct {
        const char *path;
        bool deletable;
    } cases[] = {
        {"iPod_Control/Music/F00/a.mp3", true},
        {"iPod_Control/Music/F00/link.mp3", false},   // a link, whatever it leads to
        {"iPod_Control/Music/F01/b.mp3", false},      // through a linked folder, off the iPod
        {"iPod_Control/Music/F00/fifo.mp3", false},   // not a regular file
        {"iPod_Control/Music/F00", false},            // a folder
        {"iPod_Control/iTunesDB", false},             // not in the music folder
        {"iPod_Control/Music/../iTunesDB", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::refusalToDeleteSongFile(dir.filePath(QString::fromUtf8(c.path)), realMusic).isEmpty(), c.deletable)
            << c.path;

    EXPECT_TRUE(platform::refusalToWriteSongFile(music + QStringLiteral("/F00/new.mp3"), realMusic).isEmpty());
    EXPECT_FALSE(platform::refusalToWriteSongFile(music + QStringLiteral("/F00/a.mp3"), realMusic).isEmpty());
    EXPECT_FALSE(platform::refusalToWriteSongFile(music + QStringLiteral("/F01/new.mp3"), realMusic).isEmpty());
}
