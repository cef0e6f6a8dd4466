// The start-up failure branches, given a drive list made up by the test: which messages the user
// is told, in which order, and which drives are opened in the file manager.
#include "common/productinfo.h"
#include "platform/runtimefailure.h"
#include "platform/testing/recordingdesktop.h"
#include "shell/startup.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::DriveInfo;
using platform::DriveType;
using platform::RuntimeFailure;

namespace {

// The first message expected whenever a path-not-found failure reaches the drive search; it is
// compared character for character, including the \r\n break.
const QString kNotOnIPod = QStringLiteral(
    "You should be running Tarvex from your iPod's drive. (This appears in My Computer when the iPod is docked).\r\n"
    "Tarvex will now attempt to find the iPod drive for you. Simply copy Tarvex.exe into the drive which pops up!");
// The error expected after the search when no listed drive passes the drive checks; a drive that
// passes but holds no control folder does not bring it.
const QString kNoDrive = QStringLiteral(
    "Your iPod is not recognized by Windows as a proper hard drive. Make sure you have enabled 'Disk Mode' in "
    "iTunes.\r\nPlease plug in your iPod and restart Tarvex.");

// A path-not-found failure whose description names no control library, so it takes the
// drive-search branch rather than the silent one tested below.
const RuntimeFailure kPathNotFound(platform::ErrorNumber::PathNotFound,
                                   QStringLiteral("Path not found: cannot open /media/x/iPod_Control/iTunes/iTunesDB"));

// Mount points to stand for drives: two iPods (the control folder spelt two ways) and a plain stick.
class StartupFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkpath makes every missing parent, so one call gives both the mount root and its control
        // folder; ASSERT stops the test when the temporary folder cannot be filled.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("ipodA/IPOD_CONTROL/iTunes")));
        // This mount spells the control folder in lower case and has no iTunes subfolder, yet the
        // case that uses it expects the drive to be opened.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("ipodB/ipod_control")));
        // A mount with no control folder: a drive that passes the type checks but holds nothing to
        // find.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("stick/Music")));
    }

    // Joined with a slash so the result matches the paths that the recording desktop lists as
    // opened.
    QString mount(const char *name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

    // The defaults give a drive that passes every check; each case overrides one argument to make
    // it fail exactly one check.
    DriveInfo drive(const char *name, DriveType type = DriveType::Removable, bool ready = true,
                    const QString &fileSystem = QStringLiteral("FAT32")) const
    {
        DriveInfo info;
        info.path = mount(name);
        info.type = type;
        info.ready = ready;
        info.fileSystem = fileSystem;
        return info;
    }

    // Records each message told, with the number of drives opened by then.
    MessageSink tell()
    {
        // Captures this, so the sink must not outlive the fixture; each call appends to both
        // lists, so m_told[i] pairs with m_openedBefore[i].
        return [this](const UserMessage &message) {
            m_told.append(message);
            // The count lets a test tell whether a message came before or after a drive was
            // opened.
            m_openedBefore.append(m_desktop.opened().size());
        };
    }
    // Called at the start of each looped case so that messages and opened drives from the previous
    // case do not carry into the next.
    void clear()
    {
        m_told.clear();
        m_openedBefore.clear();
        m_desktop.clear();
    }

    // Removed with its contents when the fixture ends; SetUp fills it before any test body runs.
    QTemporaryDir m_dir;
    platform::RecordingDesktop m_desktop;
    QList<UserMessage> m_told;
    QList<qsizetype> m_openedBefore;
};

// The expected opened list keeps list order and leaves out drives that fail a check; a mount
// listed twice is opened once when only one of its entries passes.
TEST_F(StartupFailure, pathNotFoundSearchesTheDrives)
{
    const struct {
        const char *name;
        QList<DriveInfo> drives;
        QStringList opened;
        // True when no drive passes the checks at all, so the error follows the first message.
        bool noDriveMessage;
    } cases[] = {
        {"removable FAT32 iPod", {drive("ipodA")}, {mount("ipodA")}, false},
        {"file system named in lower case, control folder in lower case",
         {drive("ipodB", DriveType::Removable, true, QStringLiteral("fat32"))},
         {mount("ipodB")},
         false},
        {"removable FAT32 without an iPod: ends silently", {drive("stick")}, {}, false},
        {"only drives that do not pass",
         {drive("ipodA", DriveType::Fixed), drive("ipodA", DriveType::Removable, false),
          drive("ipodB", DriveType::Removable, true, QStringLiteral("ext4")),
          drive("ipodB", DriveType::Removable, true, QStringLiteral("FAT16")), drive("ipodA", DriveType::Network),
          drive("ipodA", DriveType::Unknown)},
         {},
         true},
        {"no drives at all", {}, {}, true},
        {"a stick and two iPods, in list order",
         {drive("ipodB"), drive("stick"), drive("ipodA", DriveType::Fixed), drive("ipodA")},
         {mount("ipodB"), mount("ipodA")},
         false},
    };
    for (const auto &c : cases) {
        // Names the case in every failure reported by the checks below.
        SCOPED_TRACE(c.name);
        clear();
        // Runs the branch on the case's drives; the sink and the recording desktop capture all
        // that it does.
        handleStartupFailure(kPathNotFound, c.drives, tell());

        EXPECT_EQ(m_desktop.opened(), c.opened);
        // ASSERT rather than EXPECT, because the indexing below would read past the list if the
        // count were wrong.
        ASSERT_EQ(m_told.size(), c.noDriveMessage ? 2 : 1);
        EXPECT_EQ(m_told[0].kind, MessageKind::Information);
        EXPECT_EQ(m_told[0].text, kNotOnIPod);
        EXPECT_EQ(m_openedBefore[0], 0);  // told before the search begins
        if (c.noDriveMessage) {
            EXPECT_EQ(m_told[1].kind, MessageKind::Error);
            EXPECT_EQ(m_told[1].text, kNoDrive);
        }
    }
}

// Each description names a library file; even with a path-not-found number and a drive that would
// pass, the handler tells nothing and opens nothing.
TEST_F(StartupFailure, missingControlLibraryShowsNothing)
{
    // These are checked before the path-not-found branch, so no drive is searched either.
    for (const char *description : {"Component 'MSCOMCTL.OCX' or one of its dependencies not correctly registered",
                                    "cannot load comdlg32.ocx"}) {
        SCOPED_TRACE(description);
        clear();
        handleStartupFailure(RuntimeFailure(platform::ErrorNumber::PathNotFound, QString::fromUtf8(description)),
                             {drive("ipodA")}, tell());
        EXPECT_TRUE(m_told.isEmpty());
        EXPECT_TRUE(m_desktop.opened().isEmpty());
    }
}

// A failure of any other number gets one error carrying its number and description, and the drive
// list is not searched even though it holds a passing drive.
TEST_F(StartupFailure, otherFailuresShowTheGeneralMessage)
{
    const RuntimeFailure damaged(platform::ErrorNumber::InvalidFileFormat,
                                 QStringLiteral("The iPod database is damaged at byte 292: expected a mhit entry."));
    handleStartupFailure(damaged, {drive("ipodA")}, tell());

    EXPECT_TRUE(m_desktop.opened().isEmpty());
    ASSERT_EQ(m_told.size(), 1);
    EXPECT_EQ(m_told[0].kind, MessageKind::Error);
    // The expected text is built from the website constant, so the test follows any change to it;
    // the number and the description come after the fixed wording.
    EXPECT_EQ(m_told[0].text,
              QStringLiteral("Warning: Tarvex encountered an error while loading!\r\n\r\nPlease see the FAQ on the "
                             "Tarvex website (")
                  + QString(productinfo::kWebsite)
                  + QStringLiteral(") for help.\r\rPlease note: Error number: 321\r\nError description: The iPod "
                                   "database is damaged at byte 292: expected a mhit entry."));
}

}  // namespace
