// The settings on a real FAT32 file system, mounted with fusefat as the iPod's drive would be.
#include "shell/config.h"

#include "platform/hiddenattribute.h"
#include "platform/mounts.h"
#include "platform/programfolder.h"
#include "shell/modMain.h"
#include "tests/support/fat32volume.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::HiddenAttributeResult;
using platform::setHiddenAttributeAlone;

namespace {

// SetUp skips the test when a FAT32 volume cannot be made here, turns off network-share mode and
// clears the settings. TearDown unmounts and clears the share override and the program folder, so
// later tests start from the usual state.
class ConfigOnFatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString problem = testutil::Fat32Volume::unavailableReason();
        if (!problem.isEmpty())
            GTEST_SKIP() << problem.toStdString();
        setRunningFromShareOverride(false);
        appSettings() = AppSettings{};
    }
    void TearDown() override
    {
        m_volume.unmount();
        setRunningFromShareOverride(std::nullopt);
        platform::setProgramFolder(QString());
    }

    // The program runs from a folder on the volume.
    QString programFolder() const { return m_volume.mountPoint() + QStringLiteral("/Tarvex"); }

    testutil::Fat32Volume m_volume;
};

// Loads the legacy file, in which %b becomes %l, then saves. Afterwards only tarvex.ini is left in
// the folder, so the legacy file was removed and no temporary file remained.
TEST_F(ConfigOnFatTest, SavesOnFatAndOffersTheFileToTheAttributeCall)
{
    ASSERT_EQ(m_volume.create(), QString());
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    platform::setProgramFolder(programFolder());
    testutil::writeFile(programFolder() + QStringLiteral("/tarvex.cfg"), "%b - %t\r\n/media/music/\r\n");

    loadConfig();
    const UserMessage saved = saveConfig();
    EXPECT_TRUE(saved.isEmpty()) << saved.text.toStdString();
    EXPECT_EQ(QDir(programFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tarvex.ini")});

    // The file system is recognised as FAT and asked; fusefat has no attribute call and says so.
    EXPECT_EQ(setHiddenAttributeAlone(programFolder() + QStringLiteral("/tarvex.ini")), HiddenAttributeResult::Unsupported);

    // FAT finds names in any case.
    appSettings() = AppSettings{};
    // The file is named in upper case, yet FAT finds tarvex.ini. createITunesImportFiles is true
    // because the save wrote the default, since the legacy file has no line for it.
    loadIniConfig(programFolder() + QStringLiteral("/TARVEX.INI"));
    EXPECT_EQ(appSettings().defaultExtractFormat, QStringLiteral("%l - %t"));
    EXPECT_TRUE(appSettings().createITunesImportFiles);

    // The renames left a sound file system behind.
    EXPECT_EQ(m_volume.check(), QString());
}

// The file is written, then the volume is remounted with mount(false). Loading still reads
// playListsView, but the save returns the plain failure message and the file keeps its original
// bytes.
TEST_F(ConfigOnFatTest, AReadOnlyDriveIsReadAndTheSaveReportsTheFailure)
{
    ASSERT_EQ(m_volume.create(), QString());
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    testutil::writeFile(programFolder() + QStringLiteral("/tarvex.ini"), "[General]\r\nplayListsView=list\r\n");
    m_volume.unmount();
    ASSERT_EQ(m_volume.mount(false), QString());
    platform::setProgramFolder(programFolder());

    loadConfig();
    EXPECT_EQ(appSettings().playListsView, QStringLiteral("list"));
    const UserMessage saved = saveConfig();
    EXPECT_EQ(saved.kind, MessageKind::Plain);
    EXPECT_TRUE(saved.text.startsWith(
        QStringLiteral("Tarvex was unable to save the config file. The error was '")))
        << saved.text.toStdString();
    EXPECT_EQ(testutil::readFile(programFolder() + QStringLiteral("/tarvex.ini")), "[General]\r\nplayListsView=list\r\n");
}

// On a non-FAT file system the attribute call must report NotFat and leave the file unchanged. If
// the temporary folder is itself on FAT the test is skipped.
TEST(HiddenAttribute, NothingIsDoneOffFat)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tarvex.ini");
    testutil::writeFile(path, "[General]\n");
    const auto mount = platform::mountHolding(path, platform::readMountTable());
    if (mount && (mount->fsType == QLatin1String("vfat") || mount->fsType.contains(QLatin1String("fat"))))
        GTEST_SKIP() << "the temporary folder lies on FAT";
    EXPECT_EQ(setHiddenAttributeAlone(path), HiddenAttributeResult::NotFat);
    EXPECT_EQ(testutil::readFile(path), "[General]\n");
}

}  // namespace
