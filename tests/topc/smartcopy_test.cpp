// The copy of one song file with the file-exists choices, and copies the file system refuses.
#include "tests/support/fat32volume.h"
#include "tests/support/testutil.h"
#include "tests/topc/scriptedfileexists.h"
#include "topc/modSmartCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using topctest::ScriptedFileExists;

namespace {

// kNew is what the source holds and kOld what an existing target held beforehand, so reading a
// target back tells which of the two won.
const QByteArray kNew("the song from the iPod");
const QByteArray kOld("the user's own file");

// Each test gets its own temporary folder holding the source "ipod.mp3" and an empty "pc"
// subfolder where the targets go; everything is removed with the fixture.
class SmartCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // resetSmartCopy clears the Overwrite All and Skip All choices that smartCopy keeps from
        // one call to the next (see AllChoicesHoldUntilReset), so no earlier answer decides this
        // test's conflicts.
        resetSmartCopy();
        source = m_dir.filePath(QStringLiteral("ipod.mp3"));
        testutil::writeFile(source, kNew);
        QDir(m_dir.path()).mkpath(QStringLiteral("pc"));
    }
    // A path inside the "pc" folder; the file need not exist yet.
    QString pc(const QString &name) const { return m_dir.filePath(QStringLiteral("pc/") + name); }
    QStringList pcFiles() const
    {
        // QDir::Hidden also lists a leftover temporary file whose name starts with a dot, and
        // sorting by name keeps the comparison stable.
        return QDir(m_dir.filePath(QStringLiteral("pc"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString source;
    ScriptedFileExists dialog;
};

TEST_F(SmartCopyTest, FreeTargetIsCopied)
{
    // Nothing exists at the target yet, so the dialog must not be asked.
    const SmartCopyResult result = smartCopy(source, pc(QStringLiteral("a.mp3")), dialog);
    EXPECT_TRUE(result.copied);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(testutil::readFile(pc(QStringLiteral("a.mp3"))), kNew);
    EXPECT_TRUE(dialog.asked().isEmpty());
    // Only a.mp3 is listed, so a temporary or partial file left beside the target would fail the
    // test.
    EXPECT_EQ(pcFiles(), QStringList{QStringLiteral("a.mp3")});  // no temporary file left
    // bytesCopied counts the source's bytes, here the size of kNew.
    EXPECT_EQ(result.bytesCopied, kNew.size());
}

// A file without write permission is not forced, also for root, whom the system lets write it;
// one with write permission is replaced. Its mode decides, as the read-only attribute did.
TEST_F(SmartCopyTest, ReadOnlyFileIsNotForced)
{
    // Each case gives the target's mode and whether an Overwrite answer replaces the file.
    struct Case {
        QFile::Permissions permissions;
        bool copied;
    };
    const Case cases[] = {
        {QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, false},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, true},
    };
    for (const Case &c : cases) {
        resetSmartCopy();
        const QString target = pc(QStringLiteral("a.mp3"));
        // Removing first lets writeFile create a fresh, writable file even when the previous case
        // left a read-only one.
        QFile::remove(target);
        testutil::writeFile(target, kOld);
        ASSERT_TRUE(QFile::setPermissions(target, c.permissions));
        // Overwrite is queued in both cases, so only the mode decides the outcome.
        dialog.queue(FileExistsAction::Overwrite);
        const SmartCopyResult result = smartCopy(source, target, dialog);
        // The permissions are printed as an int to tell the failing case apart.
        EXPECT_EQ(result.copied, c.copied) << int(c.permissions);
        EXPECT_EQ(testutil::readFile(target), c.copied ? kNew : kOld);
        EXPECT_EQ(result.errors.isEmpty(), c.copied) << result.errors.toStdString();
        if (!c.copied) {
            // The error names the target and follows it directly with "(", where the reason
            // begins.
            EXPECT_TRUE(result.errors.startsWith(QStringLiteral(" - There was a problem writing file ") + target +
                                                 QLatin1Char('(')))
                << result.errors.toStdString();
        }
        // The mask keeps Qt's owner, group and other bits and drops the ReadUser/WriteUser/ExeUser
        // bits, which depend on the account running the test; in both outcomes the target's mode
        // is unchanged.
        EXPECT_EQ(int(QFileInfo(target).permissions() & 0x7077), int(c.permissions & 0x7077));  // the mode is kept
    }
}

TEST_F(SmartCopyTest, MissingSourceIsReported)
{
    // gone.mp3 is never written.
    const QString missing = m_dir.filePath(QStringLiteral("gone.mp3"));
    const SmartCopyResult result = smartCopy(missing, pc(QStringLiteral("a.mp3")), dialog);
    EXPECT_FALSE(result.copied);
    // The text names the missing source's full path and ends in CRLF.
    EXPECT_EQ(result.errors, QStringLiteral("The source file ") + missing + QStringLiteral(" couldn't be found on the iPod!\r\n"));
    // smartCopyErrorMessage puts the heading and two carriage returns before the collected errors.
    EXPECT_EQ(smartCopyErrorMessage(result.errors), QStringLiteral("Error(s) ocurred while transferring...\r\r") + result.errors);
    // A missing source creates nothing in the target folder.
    EXPECT_TRUE(pcFiles().isEmpty());
}

// Each choice at one conflict over an existing "a.mp3".
TEST_F(SmartCopyTest, EachChoiceAtAConflict)
{
    // Each case pairs one answer with its expected outcome and the lasting choices it leaves set.
    struct Case {
        const char *name;
        FileExistsAction action;
        const char *renameTo;
        bool copied;
        // kOld means the existing file was kept.
        QByteArray targetAfter;  // what a.mp3 holds afterwards
        bool overwriteAll, skipAll;
    };
    const Case cases[] = {
        {"overwrite", FileExistsAction::Overwrite, "", true, kNew, false, false},
        {"overwriteAll", FileExistsAction::OverwriteAll, "", true, kNew, true, false},
        {"skip", FileExistsAction::Skip, "", false, kOld, false, false},
        {"skipAll", FileExistsAction::SkipAll, "", false, kOld, false, true},
        {"rename", FileExistsAction::Rename, "b.mp3", true, kOld, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetSmartCopy();
        // b.mp3 is removed so the rename case always finds that name free.
        QFile::remove(pc(QStringLiteral("b.mp3")));
        testutil::writeFile(pc(QStringLiteral("a.mp3")), kOld);
        // A fresh dialog per case keeps asked() to this case's single question.
        ScriptedFileExists answers;
        answers.queue(c.action, QString::fromUtf8(c.renameTo));
        const SmartCopyResult result = smartCopy(source, pc(QStringLiteral("a.mp3")), answers);
        // The dialog receives the file name only, not the full path.
        EXPECT_EQ(answers.asked(), QStringList{QStringLiteral("a.mp3")});
        EXPECT_EQ(result.copied, c.copied);
        EXPECT_TRUE(result.errors.isEmpty());
        EXPECT_EQ(testutil::readFile(pc(QStringLiteral("a.mp3"))), c.targetAfter);
        // Only OverwriteAll and SkipAll leave a lasting choice set; the reset at the top of each
        // iteration clears it again.
        EXPECT_EQ(overwriteAllChosen(), c.overwriteAll);
        EXPECT_EQ(skipAllChosen(), c.skipAll);
        // After a Rename the result reports the new target, and a.mp3 keeps kOld.
        if (c.action == FileExistsAction::Rename) {
            EXPECT_EQ(result.target, pc(QStringLiteral("b.mp3")));
            EXPECT_EQ(testutil::readFile(pc(QStringLiteral("b.mp3"))), kNew);
        }
    }
}

TEST_F(SmartCopyTest, AllChoicesHoldUntilReset)
{
    // Two existing files give two conflicts in a row.
    testutil::writeFile(pc(QStringLiteral("a.mp3")), kOld);
    testutil::writeFile(pc(QStringLiteral("b.mp3")), kOld);
    // One SkipAll answer for the first conflict settles the second conflict without a question, so
    // asked() holds one name.
    dialog.queue(FileExistsAction::SkipAll);
    EXPECT_FALSE(smartCopy(source, pc(QStringLiteral("a.mp3")), dialog).copied);
    EXPECT_FALSE(smartCopy(source, pc(QStringLiteral("b.mp3")), dialog).copied);
    EXPECT_EQ(dialog.asked().size(), 1);

    // After the reset, OverwriteAll is asked once more, and the total becomes 1 + 1 = 2.
    resetSmartCopy();  // a new transfer asks again
    dialog.queue(FileExistsAction::OverwriteAll);
    EXPECT_TRUE(smartCopy(source, pc(QStringLiteral("a.mp3")), dialog).copied);
    EXPECT_TRUE(smartCopy(source, pc(QStringLiteral("b.mp3")), dialog).copied);
    EXPECT_EQ(dialog.asked().size(), 2);
    EXPECT_EQ(testutil::readFile(pc(QStringLiteral("b.mp3"))), kNew);
}

TEST_F(SmartCopyTest, RenameToATakenOrBadNameAsksAgain)
{
    testutil::writeFile(pc(QStringLiteral("a.mp3")), kOld);
    testutil::writeFile(pc(QStringLiteral("b.mp3")), kOld);
    // "../escape.mp3" would leave the pc folder; it is refused and the same question about a.mp3
    // is asked again.
    dialog.queue(FileExistsAction::Rename, QStringLiteral("../escape.mp3"));  // refused: asked again
    dialog.queue(FileExistsAction::Rename, QString());                        // refused too
    // b.mp3 exists, so the next question is about b.mp3; c.mp3 is free and the copy lands there.
    dialog.queue(FileExistsAction::Rename, QStringLiteral("b.mp3"));          // taken: asked about b.mp3
    dialog.queue(FileExistsAction::Rename, QStringLiteral("c.mp3"));
    const SmartCopyResult result = smartCopy(source, pc(QStringLiteral("a.mp3")), dialog);
    EXPECT_TRUE(result.copied);
    // Three questions about a.mp3 (the first and one after each refusal), then one about b.mp3.
    EXPECT_EQ(dialog.asked(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("a.mp3"), QStringLiteral("a.mp3"),
                                           QStringLiteral("b.mp3")}));
    EXPECT_EQ(testutil::readFile(pc(QStringLiteral("c.mp3"))), kNew);
    // The refused name would have put the file one level up, in m_dir itself.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("escape.mp3"))));
    // Refused names include empty or blank ones, any with a path separator, ".", ".." or ".."
    // inside, and control characters.
    for (const char *bad : {"", "  ", "a/b", "a\\b", "..", ".", "x..y", "bell\x07.mp3", "tab\t.mp3"})
        EXPECT_FALSE(isAcceptableRenameName(QString::fromUtf8(bad))) << bad;
    // A name of 256 characters is refused.
    EXPECT_FALSE(isAcceptableRenameName(QString(256, QLatin1Char('n'))));
    // Spaces and parentheses are accepted.
    EXPECT_TRUE(isAcceptableRenameName(QStringLiteral("Song (2).mp3")));
}

TEST_F(SmartCopyTest, LargeFileCopyLetsTheWindowRun)
{
    // 9 MiB plus 3 bytes, large enough to be copied in several pieces.
    const QByteArray big((9 << 20) + 3, 'x');
    testutil::writeFile(source, big);
    int turns = 0;
    // The fourth argument is a callback smartCopy calls while copying; turns counts the calls.
    const SmartCopyResult result = smartCopy(source, pc(QStringLiteral("big.mp3")), dialog, [&turns] { ++turns; });
    EXPECT_TRUE(result.copied);
    EXPECT_EQ(testutil::readFile(pc(QStringLiteral("big.mp3"))), big);
    // At least three calls show the callback runs during the copy, between its pieces.
    EXPECT_GE(turns, 3);  // between the pieces of one file, not only after it
}

// A copy that the file system refuses leaves the existing file as it was and no partial file.
class SmartCopyRefusedTest : public SmartCopyTest {
protected:
    // These tests need a real FAT32 volume; a non-empty reason skips them, and create() returns an
    // empty string on success.
    void SetUp() override
    {
        SmartCopyTest::SetUp();
        const QString why = testutil::Fat32Volume::unavailableReason();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_EQ(m_volume.create(), QString());
    }
    // A path on the mounted volume.
    QString onVolume(const QString &name) const { return m_volume.mountPoint() + QLatin1Char('/') + name; }
    // The files on the volume; fusefat lists the volume label ("IPOD") as an entry too.
    QStringList volumeFiles() const
    {
        QStringList files = QDir(m_volume.mountPoint()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // Only the label entry is dropped, so every real file remains in the list.
        files.removeAll(QStringLiteral("IPOD"));
        return files;
    }

    testutil::Fat32Volume m_volume;
};

TEST_F(SmartCopyRefusedTest, ReadOnlyFolder)
{
    // A.MP3 is written while the volume accepts writes; the remount with mount(false) follows,
    // after which every write below is expected to fail.
    testutil::writeFile(onVolume(QStringLiteral("A.MP3")), kOld);
    m_volume.unmount();
    ASSERT_EQ(m_volume.mount(false), QString());
    // Both an existing target, answered Overwrite, and a new one must fail.
    for (const char *name : {"A.MP3", "NEW.MP3"}) {
        resetSmartCopy();
        dialog.queue(FileExistsAction::Overwrite);
        const SmartCopyResult result = smartCopy(source, onVolume(QString::fromUtf8(name)), dialog);
        EXPECT_FALSE(result.copied) << name;
        EXPECT_TRUE(result.errors.startsWith(QStringLiteral(" - There was a problem writing file ") + onVolume(QString::fromUtf8(name)) + QLatin1Char('(')))
            << result.errors.toStdString();
    }
    EXPECT_EQ(testutil::readFile(onVolume(QStringLiteral("A.MP3"))), kOld);
    // No NEW.MP3 and no temporary file were left behind.
    EXPECT_EQ(volumeFiles(), QStringList{QStringLiteral("A.MP3")});
}

TEST_F(SmartCopyRefusedTest, FullFileSystem)
{
    testutil::writeFile(onVolume(QStringLiteral("A.MP3")), kOld);
    // Fill the drive to the last cluster.
    {
        // Writing 1 MiB blocks until a write or flush falls short, then 4096-byte pieces, takes
        // the remaining clusters too; the scope closes the filler before the copies run.
        QFile filler(onVolume(QStringLiteral("FILL.BIN")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(4096, 'f');
        while (filler.write(byte) == byte.size() && filler.flush()) {
        }
    }
    // A 2 MiB source cannot fit in the space that is left.
    const QByteArray big(2 << 20, 'n');
    testutil::writeFile(source, big);
    // Only one answer is queued: A.MP3 takes it, and B.MP3 is new, so nothing is asked for it.
    dialog.queue(FileExistsAction::Overwrite);
    const SmartCopyResult over = smartCopy(source, onVolume(QStringLiteral("A.MP3")), dialog);
    const SmartCopyResult fresh = smartCopy(source, onVolume(QStringLiteral("B.MP3")), dialog);
    EXPECT_FALSE(over.copied);
    EXPECT_FALSE(fresh.copied);
    // Only the new file's error text is checked; for the overwrite only the outcome is.
    EXPECT_TRUE(fresh.errors.contains(QStringLiteral("There was a problem writing file"))) << fresh.errors.toStdString();
    EXPECT_EQ(testutil::readFile(onVolume(QStringLiteral("A.MP3"))), kOld);
    // Neither a partial B.MP3 nor a temporary file remains.
    EXPECT_EQ(volumeFiles(), (QStringList{QStringLiteral("A.MP3"), QStringLiteral("FILL.BIN")}));
    // check() returns an empty string when the file system is consistent after the refused writes.
    EXPECT_EQ(m_volume.check(), QString());
}

}  // namespace
