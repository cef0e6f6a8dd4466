// The settings on a real FAT32 file system, mounted with fusefat as the iPod's drive would be.
#include "shell/config.h"

#include "platform/mounts.h"
#include "platform/programfolder.h"
#include "platform/testing/scriptedmessagebox.h"
#include "shell/hiddenattribute.h"
#include "shell/modMain.h"
#include "tests/support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A 64 MB FAT32 image mounted through fusefat, run in the foreground as our own child process.
class FatVolume {
public:
    ~FatVolume() { unmount(); }

    QString mountPoint() const { return m_dir.path() + QStringLiteral("/mnt"); }
    QString image() const { return m_dir.path() + QStringLiteral("/fat.img"); }

    // Empty when mounted, else why not.
    QString format()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("fusefat")).isEmpty() || ::access("/dev/fuse", R_OK | W_OK) != 0)
            return QStringLiteral("fusefat is not available");
        QFile file(image());
        if (!file.open(QIODevice::WriteOnly) || !file.resize(64 * 1024 * 1024))
            return QStringLiteral("cannot create the image");
        file.close();
        if (QProcess::execute(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"),
                                                            QStringLiteral("IPOD"), image()}) != 0)
            return QStringLiteral("mkfs.vfat failed");
        QDir().mkpath(mountPoint());
        return {};
    }

    QString mount(bool writable)
    {
        m_fusefat.setStandardOutputFile(QProcess::nullDevice());
        m_fusefat.setStandardErrorFile(QProcess::nullDevice());
        m_fusefat.start(QStringLiteral("fusefat"), {QStringLiteral("-f"), QStringLiteral("-o"),
                                                     writable ? QStringLiteral("rw+") : QStringLiteral("ro"), image(),
                                                     mountPoint()});
        if (!m_fusefat.waitForStarted(5000))
            return QStringLiteral("fusefat did not start");
        for (int tries = 0; tries < 100; ++tries) {
            const auto mount = platform::mountHolding(mountPoint(), platform::readMountTable());
            if (mount && mount->fsType == QLatin1String("fuse.fusefat"))
                return {};
            if (m_fusefat.state() == QProcess::NotRunning)
                return QStringLiteral("fusefat ended without mounting");
            QThread::msleep(50);
        }
        return QStringLiteral("the mount did not appear");
    }

    void unmount()
    {
        if (m_fusefat.state() == QProcess::NotRunning)
            return;
        QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), mountPoint()});
        if (!m_fusefat.waitForFinished(5000)) {
            m_fusefat.kill();
            m_fusefat.waitForFinished(2000);
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_fusefat;
};

class ConfigOnFatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString problem = m_volume.format();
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

    FatVolume m_volume;
    platform::ScriptedMessageBox m_messages;
};

TEST_F(ConfigOnFatTest, SavesOnFatAndOffersTheFileToTheAttributeCall)
{
    ASSERT_EQ(m_volume.mount(true), QString());
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    platform::setProgramFolder(programFolder());
    testutil::writeFile(programFolder() + QStringLiteral("/tarvex.cfg"), "%b - %t\r\n/media/music/\r\n");

    loadConfig();
    saveConfig();
    EXPECT_TRUE(m_messages.shown().isEmpty()) << m_messages.lastText().toStdString();
    EXPECT_EQ(QDir(programFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tarvex.ini")});

    // The file system is recognised as FAT and asked; fusefat has no attribute call and says so.
    EXPECT_EQ(setHiddenAttributeAlone(programFolder() + QStringLiteral("/tarvex.ini")), HiddenAttributeResult::Unsupported);

    // FAT finds names in any case.
    appSettings() = AppSettings{};
    loadIniConfig(programFolder() + QStringLiteral("/TARVEX.INI"));
    EXPECT_EQ(appSettings().defaultExtractFormat, QStringLiteral("%l - %t"));
    EXPECT_TRUE(appSettings().createITunesImportFiles);

    // The renames left a sound file system behind.
    m_volume.unmount();
    EXPECT_EQ(QProcess::execute(QStringLiteral("fsck.fat"), {QStringLiteral("-n"), m_volume.image()}), 0);
}

TEST_F(ConfigOnFatTest, AReadOnlyDriveIsReadAndTheSaveReportsTheFailure)
{
    ASSERT_EQ(m_volume.mount(true), QString());
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    testutil::writeFile(programFolder() + QStringLiteral("/tarvex.ini"), "[General]\r\nplayListsView=list\r\n");
    m_volume.unmount();
    ASSERT_EQ(m_volume.mount(false), QString());
    platform::setProgramFolder(programFolder());

    loadConfig();
    EXPECT_EQ(appSettings().playListsView, QStringLiteral("list"));
    saveConfig();
    ASSERT_EQ(m_messages.shown().size(), 1);
    EXPECT_EQ(m_messages.shown().first().icon, platform::MessageIcon::None);
    EXPECT_TRUE(m_messages.lastText().startsWith(
        QStringLiteral("Tarvex was unable to save the config file. The error was '")))
        << m_messages.lastText().toStdString();
    EXPECT_EQ(testutil::readFile(programFolder() + QStringLiteral("/tarvex.ini")), "[General]\r\nplayListsView=list\r\n");
}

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
