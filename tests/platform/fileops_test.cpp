// File operations: copy, rename, delete, create folder, and the hook that makes them fail.
#include "platform/filecopy.h"
#include "platform/fileops.h"
#include "platform/runtimefailure.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using platform::FileOp;
using platform::RuntimeFailure;
namespace ErrorNumber = platform::ErrorNumber;

namespace {

// Runs action and returns the number of the RuntimeFailure it throws, or 0 when it returns
// normally; an exception of any other type is not caught and reaches the test.
int failureNumber(const std::function<void()> &action)
{
    try {
        action();
    } catch (const RuntimeFailure &failure) {
        return failure.number();
    }
    return 0;
}

// Each test gets a fresh temporary folder; TearDown clears the fault hook, so a hook left set by a
// test that stopped on a failed assertion cannot fail the file operations of the next test.
class FileOpsTest : public ::testing::Test {
public:
    void TearDown() override { platform::setFaultHook({}); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Hidden entries are listed too, so any extra file left next to a destination, hidden or not,
    // makes the comparison fail.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir m_dir;
};

TEST_F(FileOpsTest, CopyReplacesTheDestinationAndLeavesNothingElse)
{
    testutil::writeFile(path("song.mp3"), "short");
    testutil::writeFile(path("copy.mp3"), "a much longer older file");
    // The destination is longer than the source, so reading back exactly "short" shows the old
    // file was replaced or cut, not overwritten in place with its tail left over.
    platform::copyFile(path("song.mp3"), path("copy.mp3"));
    EXPECT_EQ(testutil::readFile(path("copy.mp3")), QByteArray("short"));
    EXPECT_EQ(testutil::readFile(path("song.mp3")), QByteArray("short"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("copy.mp3"), QStringLiteral("song.mp3")}));

    // Copying a file onto itself must not empty it, as a copy that opens the destination for
    // writing before reading the source would.
    platform::copyFile(path("song.mp3"), path("song.mp3"));  // onto itself: unharmed
    EXPECT_EQ(testutil::readFile(path("song.mp3")), QByteArray("short"));

    // A missing source gives FileNotFound and a missing destination folder gives PathNotFound; the
    // check below shows neither failure leaves x.mp3 behind.
    EXPECT_EQ(failureNumber([&] { platform::copyFile(path("none.mp3"), path("x.mp3")); }), ErrorNumber::FileNotFound);
    EXPECT_EQ(failureNumber([&] { platform::copyFile(path("song.mp3"), path("no/x.mp3")); }), ErrorNumber::PathNotFound);
    EXPECT_FALSE(QFile::exists(path("x.mp3")));
}

TEST_F(FileOpsTest, CopyGetsTheModeOfANewFileOrOfTheFileItReplaces)
{
    const auto modeOf = [](const QString &file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
    };
    // The umask is process-wide; the destructor restores the saved one even when an ASSERT returns
    // early.
    struct UmaskScope {
        mode_t saved = ::umask(027);
        ~UmaskScope() { ::umask(saved); }
    } umaskScope;
    testutil::writeFile(path("private.mp3"), "x");
    ASSERT_EQ(::chmod(QFile::encodeName(path("private.mp3")).constData(), 0400), 0);  // read-only, owner only
    platform::copyFile(path("private.mp3"), path("new.mp3"));
    // Worked: 0666 & ~027 = 0640, while the source is 0400.
    EXPECT_EQ(modeOf(path("new.mp3")), mode_t(0640));  // 0666 less the umask, not the source's mode

    testutil::writeFile(path("shared.db"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared.db")).constData(), 0664), 0);
    // Replacing an existing file keeps its 0664, which neither the umask (0640) nor the source
    // (0400) would give.
    platform::copyFile(path("private.mp3"), path("shared.db"));
    EXPECT_EQ(modeOf(path("shared.db")), mode_t(0664));
    EXPECT_EQ(testutil::readFile(path("shared.db")), QByteArray("x"));
}

TEST_F(FileOpsTest, RenameReplaces)
{
    testutil::writeFile(path("itunes_new"), "new");
    testutil::writeFile(path("iTunesDB"), "old");
    platform::renameFile(path("itunes_new"), path("iTunesDB"));
    EXPECT_EQ(testutil::readFile(path("iTunesDB")), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(path("itunes_new")));
    // The first rename consumed itunes_new, so a second rename of it fails with FileNotFound.
    EXPECT_EQ(failureNumber([&] { platform::renameFile(path("itunes_new"), path("y")); }), ErrorNumber::FileNotFound);
    EXPECT_EQ(failureNumber([&] { platform::renameFile(path("iTunesDB"), path("no/y")); }), ErrorNumber::PathNotFound);
}

TEST_F(FileOpsTest, RemoveClearsReadOnlyAndIgnoresMissingFiles)
{
    testutil::writeFile(path("ro.mp3"), "x");
    ASSERT_TRUE(QFile::setPermissions(path("ro.mp3"), QFile::ReadOwner));
    // The file is owner-read only, yet removeFile deletes it.
    platform::removeFile(path("ro.mp3"));
    EXPECT_FALSE(QFile::exists(path("ro.mp3")));
    // Removing a file that is already gone, or one in a folder that does not exist, is not an
    // error.
    EXPECT_NO_THROW(platform::removeFile(path("ro.mp3")));
    EXPECT_NO_THROW(platform::removeFile(path("no/such/file")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    // A folder is refused with PathFileAccess and stays in place.
    EXPECT_EQ(failureNumber([&] { platform::removeFile(path("folder")); }), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
}

TEST_F(FileOpsTest, MakeFolder)
{
    platform::makeFolder(path("F07"));
    EXPECT_TRUE(platform::folderExists(path("F07")));
    // The trailing slash and the existing folder both pass without a failure.
    EXPECT_NO_THROW(platform::makeFolder(path("F07/")));  // exists already
    // Only one level is made: a missing parent gives PathNotFound.
    EXPECT_EQ(failureNumber([&] { platform::makeFolder(path("a/b")); }), ErrorNumber::PathNotFound);
    testutil::writeFile(path("file"), "x");
    // A file standing at the name is refused and left untouched.
    EXPECT_EQ(failureNumber([&] { platform::makeFolder(path("file")); }), ErrorNumber::PathFileAccess);
    EXPECT_TRUE(platform::fileExists(path("file")));
    EXPECT_FALSE(platform::fileExists(path("F07")));
    EXPECT_FALSE(platform::folderExists(path("file")));
}

TEST_F(FileOpsTest, TheFaultHookFailsEachOperationBeforeItChangesAnything)
{
    // Copy and rename are each tried with the hook failing the source and then the destination;
    // every case must throw DeviceIO naming that path and leave the folder's entries and both
    // files exactly as before.
    const struct {
        FileOp op;
        std::function<void(FileOpsTest &)> action;
        const char *target;  // the file the hook is asked about
    } cases[] = {
        {FileOp::Copy, [](FileOpsTest &t) { platform::copyFile(t.path("a"), t.path("b")); }, "b"},
        {FileOp::Copy, [](FileOpsTest &t) { platform::copyFile(t.path("a"), t.path("b")); }, "a"},
        {FileOp::Rename, [](FileOpsTest &t) { platform::renameFile(t.path("a"), t.path("b")); }, "a"},
        {FileOp::Rename, [](FileOpsTest &t) { platform::renameFile(t.path("a"), t.path("b")); }, "b"},
        {FileOp::Remove, [](FileOpsTest &t) { platform::removeFile(t.path("a")); }, "a"},
        {FileOp::MakeDir, [](FileOpsTest &t) { platform::makeFolder(t.path("d")); }, "d"},
    };
    for (const auto &c : cases) {
        // Both files are rewritten each round, so every case starts from the same contents.
        testutil::writeFile(path("a"), "source");
        testutil::writeFile(path("b"), "destination");
        const QStringList before = entries();
        // The hook answers true, meaning fail, only for the case's operation on the case's path;
        // every other question passes.
        platform::setFaultHook([&](FileOp op, const QString &where) { return op == c.op && where == path(c.target); });
        try {
            c.action(*this);
            ADD_FAILURE() << "no failure for " << c.target;
        } catch (const RuntimeFailure &failure) {
            EXPECT_EQ(failure.number(), ErrorNumber::DeviceIO);
            EXPECT_TRUE(failure.description().contains(path(c.target))) << failure.description().toStdString();
        }
        platform::setFaultHook({});
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(testutil::readFile(path("a")), QByteArray("source"));
        EXPECT_EQ(testutil::readFile(path("b")), QByteArray("destination"));
    }
    // A hook that fails other operations lets these pass.
    platform::setFaultHook([](FileOp op, const QString &) { return op == FileOp::Open; });
    platform::copyFile(path("a"), path("b"));
    EXPECT_EQ(testutil::readFile(path("b")), QByteArray("source"));
}

// The test file is (7 << 20) / 2 = 3,670,016 bytes: three full pieces of 1 MiB and a half piece,
// hence four writes.
TEST_F(FileOpsTest, LargeCopiesGoPieceByPieceWithinAndAcrossFileSystems)
{
    // 3.5 pieces of a megabyte, no two pieces alike.
    QByteArray bytes((7 << 20) / 2, Qt::Uninitialized);
    // Byte 0 is 0 but byte 1,048,576 is 255, since 1,048,576 × 131 is a multiple of 256 and
    // 1,048,576 / 4099 is 255, so a piece written at the wrong offset shows.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    testutil::writeFile(path("big.mp3"), bytes);
    // Another file system than the temporary folder's, where there is one: the kernel cannot copy
    // across, so the pieces pass through the program.
    QTemporaryDir memory(QStringLiteral("/dev/shm/tarvex-fileops-XXXXXX"));
    QStringList folders{m_dir.path()};
    if (memory.isValid())
        folders << memory.path();
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString target = folder + QStringLiteral("/copy.mp3");
        int writes = 0;
        // The counter is raised before the comparison, so ++writes == 0 is never true: this hook
        // only counts writes to the target.
        platform::setFaultHook([&](FileOp op, const QString &where) { return op == FileOp::Write && where == target && ++writes == 0; });
        platform::copyFile(path("big.mp3"), target);
        EXPECT_EQ(writes, 4);
        EXPECT_EQ(testutil::readFile(target), bytes);
        // The copy is removed so the failing round starts without a destination.
        QFile::remove(target);

        // A write that fails half-way leaves nothing behind.
        writes = 0;
        // The third write to the target fails, after two pieces have gone out.
        platform::setFaultHook([&](FileOp op, const QString &where) { return op == FileOp::Write && where == target && ++writes == 3; });
        EXPECT_EQ(failureNumber([&] { platform::copyFile(path("big.mp3"), target); }), ErrorNumber::DeviceIO);
        platform::setFaultHook({});
        // Afterwards the test folder holds only big.mp3 and the memory folder nothing: neither a
        // partial copy nor a temporary file remains.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  folder == m_dir.path() ? QStringList{QStringLiteral("big.mp3")} : QStringList{});
    }
}

}  // namespace
