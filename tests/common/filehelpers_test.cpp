// The folder and file helpers: folder creation and the block copy.
#include "common/filehelpers.h"
#include "platform/binaryfile.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::BinaryFile;

namespace {

QStringList allEntries(const QString &folder)
{
    QStringList found;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        found.append(entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString()));
        if (entry.isDir()) {
            for (const QString &inner : allEntries(entry.filePath()))
                found.append(entry.fileName() + QLatin1Char('/') + inner);
        }
    }
    return found;
}

TEST(CreateFolders, CreatesTheMissingFoldersButNotTheFileName)
{
    testutil::TempIPod ipod;
    createFolders(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3"));
    EXPECT_TRUE(QFileInfo(ipod.root() + QStringLiteral("/iPod_Control/Music/F07")).isDir());
    EXPECT_FALSE(QFileInfo::exists(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3")));

    createFolders(ipod.root() + QStringLiteral("/a/b/c/"));  // a trailing slash: all three are folders
    EXPECT_TRUE(QFileInfo(ipod.root() + QStringLiteral("/a/b/c")).isDir());

    // Everything exists: nothing changes, nothing is attempted.
    testutil::writeFile(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3"), "song");
    const QStringList before = allEntries(ipod.root());
    int made = 0;
    platform::setFaultHook([&](platform::FileOp op, const QString &) {
        made += op == platform::FileOp::MakeDir;
        return false;
    });
    createFolders(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3"));
    platform::setFaultHook({});
    EXPECT_EQ(made, 0);
    EXPECT_EQ(allEntries(ipod.root()), before);
    EXPECT_EQ(testutil::readFile(ipod.root() + QStringLiteral("/iPod_Control/Music/F07/512.mp3")), QByteArray("song"));
}

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed + i / 65000) & 0xff);
    return bytes;
}

class CopyFileBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::writeFile(source(), m_source);
        testutil::writeFile(destination(), m_destination);
    }
    void TearDown() override { platform::setFaultHook({}); }

    QString source() const { return m_dir.filePath(QStringLiteral("source")); }
    QString destination() const { return m_dir.filePath(QStringLiteral("destination")); }

    // The destination as it must be after copying `count` bytes from 1-based `from` to 1-based `to`.
    QByteArray expected(qint64 from, qint64 to, qint64 count) const
    {
        QByteArray bytes = m_destination;
        const QByteArray piece = m_source.mid(from - 1, count);
        if (bytes.size() < to - 1 + count)
            bytes.resize(to - 1 + count);
        bytes.replace(to - 1, count, piece);
        return bytes;
    }

    // Counts the writes to the destination; fails the `failAt`-th one (1-based; 0: none).
    void countWrites(int *writes, int failAt = 0)
    {
        platform::setFaultHook([this, writes, failAt](platform::FileOp op, const QString &path) {
            if (op != platform::FileOp::Write || path != destination())
                return false;
            return ++*writes == failAt;
        });
    }

    QTemporaryDir m_dir;
    QByteArray m_source = pattern(2 * 65000 + 100, 1);
    QByteArray m_destination = pattern(1000, 7);
};

TEST_F(CopyFileBlockTest, CopiesInPiecesOf65000FromOneBasedPositions)
{
    const qint64 count = 2 * 65000 + 1;
    int writes = 0;
    countWrites(&writes);
    {
        BinaryFile in(source(), BinaryFile::Mode::Read);
        BinaryFile out(destination(), BinaryFile::Mode::ReadWrite);
        // Position 11 is byte offset 10; position 6 is byte offset 5.
        copyFileBlock(in, out, 11, 6, count);
    }
    EXPECT_EQ(writes, 3);
    const QByteArray result = testutil::readFile(destination());
    EXPECT_EQ(result.left(5), m_destination.left(5));  // the bytes before position 6 are untouched
    EXPECT_EQ(result.mid(5), m_source.mid(10, count));
    EXPECT_EQ(result, expected(11, 6, count));
}

TEST_F(CopyFileBlockTest, PiecesAre65000Then65000ThenTheRest)
{
    // Failing the second and then the third write shows how much the pieces before it moved.
    for (const int failAt : {2, 3}) {
        SetUp();
        int writes = 0;
        countWrites(&writes, failAt);
        BinaryFile in(source(), BinaryFile::Mode::Read);
        BinaryFile out(destination(), BinaryFile::Mode::ReadWrite);
        EXPECT_THROW(copyFileBlock(in, out, 1, 1, 2 * 65000 + 1), platform::RuntimeFailure);
        out.close();
        platform::setFaultHook({});
        const qint64 moved = 65000 * (failAt - 1);
        EXPECT_EQ(testutil::readFile(destination()), expected(1, 1, moved)) << failAt;
    }
}

TEST_F(CopyFileBlockTest, ExactlyOnePieceAndNothingForCountZero)
{
    for (const qint64 count : {qint64(65000), qint64(1), qint64(0), qint64(-5)}) {
        SetUp();
        int writes = 0;
        countWrites(&writes);
        {
            BinaryFile in(source(), BinaryFile::Mode::Read);
            BinaryFile out(destination(), BinaryFile::Mode::ReadWrite);
            copyFileBlock(in, out, 1, 1001, count);  // appends at the destination's end
        }
        EXPECT_EQ(writes, count > 0 ? 1 : 0) << count;
        EXPECT_EQ(testutil::readFile(destination()), count > 0 ? expected(1, 1001, count) : m_destination) << count;
    }
}

TEST_F(CopyFileBlockTest, ReadingPastTheSourcesEndFails)
{
    BinaryFile in(source(), BinaryFile::Mode::Read);
    BinaryFile out(destination(), BinaryFile::Mode::ReadWrite);
    EXPECT_THROW(copyFileBlock(in, out, m_source.size(), 1, 2), platform::RuntimeFailure);
    out.close();
    EXPECT_EQ(testutil::readFile(destination()), m_destination);
}

}  // namespace
