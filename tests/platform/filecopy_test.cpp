// The copy engine: its options, and what it leaves when a copy fails (never a truncated or
// temporary file).
#include "platform/filecopy.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "tests/support/fat32volume.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using platform::CopyOptions;
using platform::FileOp;
namespace ErrorNumber = platform::ErrorNumber;

namespace {

// 3.5 pieces of a megabyte, no two pieces alike.
QByteArray songBytes()
{
    QByteArray bytes((7 << 20) / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return bytes;
}

// The error number of the failure `action` throws; 0 when it succeeds.
int failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const platform::RuntimeFailure &failure) {
        return failure.number();
    }
    return 0;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class FileCopyTest : public ::testing::Test {
public:
    QString path(const QString &name) const { return m_dir.filePath(name); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        testutil::writeFile(path("song.mp3"), m_song);
    }
    void TearDown() override { platform::setFaultHook({}); }

    QTemporaryDir m_dir;
    const QByteArray m_song = songBytes();
};

// Each case copies song.mp3 to copy.mp3 in one folder, after `prepare`, and says what is there then.
TEST_F(FileCopyTest, EachOptionDoesWhatItSaysAndNothingIsLeftBehind)
{
    const QByteArray kOld("the file that stood there");
    struct Case {
        const char *name;
        std::function<void(FileCopyTest &)> prepare;
        std::function<void(CopyOptions &)> choose;
        int failure;                // the error number, 0 for a success
        QByteArray expected;        // at copy.mp3 afterwards; empty: no file there
        QStringList entries;        // the folder afterwards
    };
    const auto none = [](FileCopyTest &) {};
    const auto defaults = [](CopyOptions &) {};
    const auto oldCopy = [&kOld](FileCopyTest &t) { testutil::writeFile(t.path(QStringLiteral("copy.mp3")), kOld); };
    const QStringList both{QStringLiteral("copy.mp3"), QStringLiteral("song.mp3")};
    const QStringList sourceOnly{QStringLiteral("song.mp3")};
    const Case cases[] = {
        {"new file", none, defaults, 0, m_song, both},
        {"replaces", oldCopy, defaults, 0, m_song, both},
        {"keeps an existing file", oldCopy, [](CopyOptions &o) { o.replaceExisting = false; }, ErrorNumber::PathFileAccess,
         kOld, both},
        {"new name, kept", none, [](CopyOptions &o) { o.replaceExisting = false; }, 0, m_song, both},
        {"straight in", none, [](CopyOptions &o) { o.viaTemporary = false; }, 0, m_song, both},
        {"straight in, name taken", oldCopy, [](CopyOptions &o) { o.viaTemporary = false; }, ErrorNumber::PathFileAccess,
         kOld, both},
        {"without flush", oldCopy, [](CopyOptions &o) { o.flush = false; }, 0, m_song, both},
        // The source vanishes before the copy, or while it is copied: the open file is copied whole.
        {"no source", [](FileCopyTest &t) { QFile::remove(t.path(QStringLiteral("song.mp3"))); }, defaults,
         ErrorNumber::FileNotFound, {}, {}},
        {"source gone midway", none,
         [this](CopyOptions &o) { o.keepResponsive = [this] { QFile::remove(path(QStringLiteral("song.mp3"))); }; }, 0,
         m_song, QStringList{QStringLiteral("copy.mp3")}},
        {"the third piece fails", oldCopy, defaults, ErrorNumber::DeviceIO, kOld, both},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("copy.mp3")));
        testutil::writeFile(path(QStringLiteral("song.mp3")), m_song);
        c.prepare(*this);
        CopyOptions options;
        c.choose(options);
        QList<FileOp> seen;
        int writes = 0;
        const bool failThird = QByteArray(c.name) == "the third piece fails";
        platform::setFaultHook([&](FileOp op, const QString &where) {
            if (where == path(QStringLiteral("copy.mp3")))
                seen.append(op);
            return failThird && op == FileOp::Write && ++writes == 3;
        });
        qint64 copied = -1;
        EXPECT_EQ(failureOf([&] {
                      copied = platform::copyFile(path(QStringLiteral("song.mp3")), path(QStringLiteral("copy.mp3")), options);
                  }),
                  c.failure);
        platform::setFaultHook({});
        if (c.failure == 0) {
            EXPECT_EQ(copied, m_song.size());
            // Four pieces, each announced, and the flush only when asked for.
            EXPECT_EQ(seen.count(FileOp::Write), 4);
            EXPECT_EQ(seen.contains(FileOp::Sync), options.flush);
        }
        EXPECT_EQ(c.expected.isEmpty() ? QByteArray() : testutil::readFile(path(QStringLiteral("copy.mp3"))), c.expected);
        EXPECT_EQ(entriesOf(m_dir.path()), c.entries);
    }
}

TEST_F(FileCopyTest, TheWindowGetsItsTurnBeforeEachPiece)
{
    int turns = 0;
    CopyOptions options;
    options.keepResponsive = [&turns] { ++turns; };
    EXPECT_EQ(platform::copyFile(path(QStringLiteral("song.mp3")), path(QStringLiteral("copy.mp3")), options), m_song.size());
    EXPECT_EQ(turns, 5);  // before each of the four pieces and before the end is seen
    turns = 0;
    platform::writeFile(path(QStringLiteral("export.xml")), m_song, options);
    EXPECT_EQ(turns, 4);
    EXPECT_EQ(testutil::readFile(path(QStringLiteral("export.xml"))), m_song);
}

// A link standing at the destination is replaced, or refused; the file it leads to is never written.
TEST_F(FileCopyTest, NeverWritesThroughALinkAtTheDestination)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("elsewhere.mp3"));
    testutil::writeFile(target, "outside");
    const QString link = path(QStringLiteral("copy.mp3"));
    for (const bool viaTemporary : {true, false}) {
        SCOPED_TRACE(viaTemporary);
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        CopyOptions options;
        options.viaTemporary = viaTemporary;
        const int failure = failureOf([&] { platform::writeFile(link, "new", options); });
        EXPECT_EQ(failure, viaTemporary ? 0 : ErrorNumber::PathFileAccess);
        EXPECT_EQ(QFileInfo(link).isSymLink(), !viaTemporary);
        EXPECT_EQ(testutil::readFile(target), QByteArray("outside"));
    }
}

// What a real FAT32 drive refuses: a read-only mount and a full one. The old file stays, and no
// temporary file.
TEST_F(FileCopyTest, ADriveThatRefusesLeavesTheOldFile)
{
    const QString unavailable = testutil::Fat32Volume::unavailableReason();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    testutil::Fat32Volume fat;
    ASSERT_EQ(fat.create(), QString());
    const QString old = fat.mountPoint() + QStringLiteral("/A.MP3");
    testutil::writeFile(old, "old");
    const auto volumeFiles = [&fat] {
        QStringList files = entriesOf(fat.mountPoint());
        files.removeAll(QStringLiteral("IPOD"));  // fusefat lists the volume label
        return files;
    };
    const auto copyOnto = [this](const QString &destination) {
        return failureOf([&] { platform::copyFile(path(QStringLiteral("song.mp3")), destination); });
    };

    fat.unmount();
    ASSERT_EQ(fat.mount(false), QString());
    EXPECT_EQ(copyOnto(old), ErrorNumber::PermissionDenied);
    EXPECT_EQ(copyOnto(fat.mountPoint() + QStringLiteral("/B.MP3")), ErrorNumber::PermissionDenied);
    EXPECT_EQ(volumeFiles(), QStringList{QStringLiteral("A.MP3")});

    fat.unmount();
    ASSERT_EQ(fat.mount(true), QString());
    {
        QFile filler(fat.mountPoint() + QStringLiteral("/FILL.BIN"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray cluster(4096, 'f');
        while (filler.write(cluster) == cluster.size() && filler.flush()) {
        }
    }
    // fusefat answers a write to a full drive with EPERM, not ENOSPC: any failure will do.
    EXPECT_NE(copyOnto(old), 0);
    EXPECT_EQ(testutil::readFile(old), QByteArray("old"));
    EXPECT_EQ(volumeFiles(), (QStringList{QStringLiteral("A.MP3"), QStringLiteral("FILL.BIN")}));
    EXPECT_EQ(fat.check(), QString());
}

}  // namespace
