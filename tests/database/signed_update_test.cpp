// Adding and removing songs on iPods that want a signed database, with libgpod as the independent
// signer and reader; the refusals when Tarvex cannot sign; and a missing music folder.
#include "database/clsITunesDB.h"
#include "database/devicesigning.h"
#include "database/hash58.h"
#include "database/updateguard.h"
#include "platform/usbserial.h"
#include "tests/support/testutil.h"
#include "tests/support/updatecheck.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

const QString kGuid = QStringLiteral("000A27001A26973B");

enum class GuidPlace { SysInfo, SysInfoExtended, Sysfs };

void writeDeviceFile(const QString &root, const QString &name, const QString &text)
{
    testutil::writeFile(root + QStringLiteral("/iPod_Control/Device/") + name, text.toUtf8());
}

// The lookups read a made-up sysfs and mount table for the test's life.
class MadeUpSystem {
public:
    MadeUpSystem()
    {
        platform::setSystemTables({m_dir.path() + QStringLiteral("/sys"), m_dir.path() + QStringLiteral("/mountinfo")});
        testutil::writeFile(m_dir.path() + QStringLiteral("/mountinfo"), QByteArray());
    }
    ~MadeUpSystem() { platform::setSystemTables({}); }

    // The iPod at `mountPoint` is a partition of a USB device with this serial number.
    void plugIn(const QString &mountPoint, const QString &serial)
    {
        const QString device = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1");
        const QString block = device + QStringLiteral("/2-1:1.0/host3/target3:0:0/3:0:0:0/block/sdx/sdx2");
        const QString sys = m_dir.path() + QStringLiteral("/sys/");
        QDir().mkpath(sys + block);
        QDir().mkpath(sys + QStringLiteral("class/block"));
        testutil::writeFile(sys + device + QStringLiteral("/idVendor"), "05ac\n");
        testutil::writeFile(sys + device + QStringLiteral("/serial"), serial.toLatin1() + '\n');
        QFile::link(QStringLiteral("../../") + block, sys + QStringLiteral("class/block/sdx2"));
        testutil::writeFile(m_dir.path() + QStringLiteral("/mountinfo"),
                            QStringLiteral("36 25 8:50 / %1 rw,relatime shared:1 - vfat /dev/sdx2 rw\n")
                                .arg(QFileInfo(mountPoint).canonicalFilePath())
                                .toUtf8());
    }

private:
    QTemporaryDir m_dir;
};

SignatureState signatureOf(clsITunesDB &db) { return checkDatabaseSignature(db.databasePath(), db.deviceSigning()); }

QStringList peerTitles(const QString &root)
{
    QString error;
    const auto peer = gpodpeer::readDatabase(root, &error);
    EXPECT_TRUE(peer) << error.toStdString();
    QStringList titles;
    if (peer) {
        for (const gpodpeer::PeerSong &song : peer->songs)
            titles.append(song.title);
    }
    return titles;
}

QStringList ourTitles(clsITunesDB &db)
{
    QStringList titles;
    for (qint32 i = 0; i < db.nbrIPodSongs; ++i)
        titles.append(db.getSong(i).Title);
    return titles;
}

clsSong songToAdd(const QString &sourceFolder, const QString &title)
{
    const QString path = sourceFolder + QLatin1Char('/') + title + QStringLiteral(".mp3");
    testutil::writeFile(path, QByteArray(3000, 'a'));
    clsSong song;
    song.Title = title;
    song.Artist = QStringLiteral("Signer");
    song.filename = path;
    song.filesize = 3000;
    song.length = 3;
    return song;
}

class SignedIPod : public ::testing::TestWithParam<GuidPlace> {};

}  // namespace

TEST_P(SignedIPod, libgpodsSignatureHoldsAndEveryUpdateKeepsItValid)
{
    MadeUpSystem system;
    testutil::TempIPod ipod;
    const QString root = ipod.root();
    const QString classicWithGuid = QStringLiteral("ModelNumStr: xB029\nFirewireGuid: 0x%1\n").arg(kGuid);
    if (GetParam() == GuidPlace::SysInfoExtended) {
        writeDeviceFile(root, QStringLiteral("SysInfoExtended"),
                        QStringLiteral("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>SerialNumber</key>"
                                       "<string>YM7340A1Y5X</string>\n<key>DBVersion</key>\n<integer>3</integer>\n"
                                       "<key>FireWireGUID</key>\n<string>%1</string>\n</dict>\n</plist>\n")
                            .arg(kGuid));
    } else {
        writeDeviceFile(root, QStringLiteral("SysInfo"), classicWithGuid);
    }
    gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(20, 4);
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabaseForDevice(root, written, &error)) << error.toStdString();
    const QByteArray bySigner = ipod.readDatabase();
    ASSERT_EQ(qFromLittleEndian<quint16>(bySigner.constData() + 0x30), 1) << "libgpod did not sign the database";
    if (GetParam() == GuidPlace::Sysfs) {
        // Only the USB serial number says the GUID now.
        writeDeviceFile(root, QStringLiteral("SysInfo"), QStringLiteral("ModelNumStr: xB029\n"));
        system.plugIn(root, kGuid + QStringLiteral("0000"));
    }

    clsITunesDB db(root);
    db.parseDBFile();
    EXPECT_EQ(db.deviceSigning().scheme, SigningScheme::Hash58);
    EXPECT_TRUE(db.deviceSigning().refusal.isEmpty()) << db.deviceSigning().refusal.toStdString();
    EXPECT_EQ(signatureOf(db), SignatureState::Valid);
    EXPECT_TRUE(updatecheck::succeededQuietly(checkUpdateGuard(db, UpdateCommand::ToIPod)));

    // Our signer gives libgpod's 20 bytes.
    QByteArray resigned = bySigner;
    resigned.replace(hash58::kSignatureOffset, 20, QByteArray(20, '\0'));
    hash58::sign(resigned, db.deviceSigning().key);
    EXPECT_EQ(resigned.toHex(), bySigner.toHex());

    QTemporaryDir sources;
    ASSERT_TRUE(db.addSongToWriteList(songToAdd(sources.path(), QStringLiteral("Added one"))).succeeded);
    ASSERT_TRUE(db.addSongToWriteList(songToAdd(sources.path(), QStringLiteral("Added two"))).succeeded);
    ASSERT_TRUE(updatecheck::succeededQuietly(db.writeChangesToFile()));
    db.parseDBFile();
    EXPECT_EQ(db.nbrIPodSongs, 22);
    EXPECT_EQ(signatureOf(db), SignatureState::Valid);
    EXPECT_EQ(peerTitles(root), ourTitles(db));

    QList<qint32> removed{0, 21};
    ASSERT_TRUE(updatecheck::succeededQuietly(db.removeSongsFromIPod(removed)));
    EXPECT_EQ(db.nbrIPodSongs, 20);
    EXPECT_EQ(signatureOf(db), SignatureState::Valid);
    EXPECT_EQ(peerTitles(root), ourTitles(db));
    EXPECT_TRUE(ourTitles(db).contains(QStringLiteral("Added one")));

    // A signature another program got wrong is mended by `sign`, the previous file kept.
    QByteArray damaged = ipod.readDatabase();
    damaged[hash58::kSignatureOffset + 3] = static_cast<char>(damaged[hash58::kSignatureOffset + 3] ^ 0x10);
    ipod.writeDatabase(damaged);
    db.parseDBFile();
    EXPECT_EQ(signatureOf(db), SignatureState::Invalid);
    ASSERT_TRUE(updatecheck::succeededQuietly(db.resignDatabase()));
    db.parseDBFile();
    EXPECT_EQ(signatureOf(db), SignatureState::Valid);
    EXPECT_EQ(testutil::readFile(ipod.itunesFolder() + QStringLiteral("/itunesdb.txBackup")), damaged);
    QByteArray mended = ipod.readDatabase();
    mended.replace(hash58::kSignatureOffset, 20, damaged.mid(hash58::kSignatureOffset, 20));
    EXPECT_EQ(mended, damaged);  // only the signature changed
}

INSTANTIATE_TEST_SUITE_P(GuidIn, SignedIPod,
                         ::testing::Values(GuidPlace::SysInfo, GuidPlace::SysInfoExtended, GuidPlace::Sysfs),
                         [](const ::testing::TestParamInfo<GuidPlace> &param) {
                             switch (param.param) {
                             case GuidPlace::SysInfo: return std::string("SysInfo");
                             case GuidPlace::SysInfoExtended: return std::string("SysInfoExtended");
                             case GuidPlace::Sysfs: return std::string("Sysfs");
                             }
                             return std::string();
                         });

TEST(SignedIPodRefused, nothingIsWrittenWhenTarvexCannotSign)
{
    const struct {
        const char *name;
        QString sysInfo;
        QString says;
    } cases[] = {
        {"a Classic whose GUID is nowhere", QStringLiteral("ModelNumStr: xB029\n"),
         QStringLiteral("add the line \"FirewireGuid: 0x\" followed by the GUID's 16 hex digits")},
        {"a nano 5G", QStringLiteral("ModelNumStr: MC027\nFirewireGuid: 0x%1\n").arg(kGuid),
         QStringLiteral("this iPod nano 5G (model MC027)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MadeUpSystem system;
        testutil::TempIPod ipod;
        gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(6, 2);
        QString error;
        ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), written, {}, &error)) << error.toStdString();
        writeDeviceFile(ipod.root(), QStringLiteral("SysInfo"), c.sysInfo);
        const QStringList filesBefore = testutil::filesBelow(ipod.root());
        const QByteArray before = ipod.readDatabase();

        clsITunesDB db(ipod.root());
        db.parseDBFile();
        for (const UpdateCommand command : {UpdateCommand::ToIPod, UpdateCommand::Delete}) {
            const UpdateResult guard = checkUpdateGuard(db, command);
            EXPECT_FALSE(guard.succeeded);
            EXPECT_EQ(guard.step, UpdateStep::SigningUnavailable);
            EXPECT_TRUE(guard.message.text.contains(c.says)) << guard.message.text.toStdString();
        }
        // The writers refuse too, when a front end skips the guard.
        QTemporaryDir sources;
        ASSERT_TRUE(db.addSongToWriteList(songToAdd(sources.path(), QStringLiteral("New"))).succeeded);
        const UpdateResult added = db.writeChangesToFile();
        EXPECT_FALSE(added.succeeded);
        EXPECT_TRUE(added.message.text.contains(c.says)) << added.message.text.toStdString();
        QList<qint32> first{0};
        EXPECT_FALSE(db.removeSongsFromIPod(first).succeeded);
        EXPECT_EQ(testutil::filesBelow(ipod.root()), filesBefore);
        EXPECT_EQ(ipod.readDatabase(), before);
    }
}

TEST(SignedIPodRefused, anOlderIPodIsWrittenAsBefore)
{
    MadeUpSystem system;
    testutil::TempIPod ipod;
    gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(6, 2);
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), written, {}, &error)) << error.toStdString();
    writeDeviceFile(ipod.root(), QStringLiteral("SysInfo"), QStringLiteral("ModelNumStr: MA450\nFirewireGuid: 0x%1\n").arg(kGuid));
    const QByteArray before = ipod.readDatabase();

    clsITunesDB db(ipod.root());
    db.parseDBFile();
    EXPECT_EQ(db.deviceSigning().scheme, SigningScheme::None);
    QTemporaryDir sources;
    ASSERT_TRUE(db.addSongToWriteList(songToAdd(sources.path(), QStringLiteral("New"))).succeeded);
    ASSERT_TRUE(updatecheck::succeededQuietly(db.writeChangesToFile()));
    // The header is the old one but for the file's length: no scheme, no signature.
    const QByteArray after = ipod.readDatabase();
    const qint64 header = qFromLittleEndian<quint32>(before.constData() + 4);
    EXPECT_EQ(after.left(8), before.left(8));
    EXPECT_EQ(after.mid(12, header - 12), before.mid(12, header - 12));
    db.parseDBFile();
    EXPECT_EQ(signatureOf(db), SignatureState::None);
}

TEST(MusicFolder, aMissingMusicFolderIsMadeInsideTheIPod)
{
    testutil::TempIPod ipod;
    gpodpeer::PeerDatabase written = gpodpeer::makeVariedDatabase(3, 1);
    QString error;
    ASSERT_TRUE(gpodpeer::writeDatabase(ipod.root(), written, {}, &error)) << error.toStdString();
    const QString music = ipod.root() + QStringLiteral("/iPod_Control/Music");
    ASSERT_TRUE(QDir(music).removeRecursively());

    QTemporaryDir sources;
    clsITunesDB db(ipod.root());
    db.parseDBFile();
    ASSERT_TRUE(db.addSongToWriteList(songToAdd(sources.path(), QStringLiteral("First"))).succeeded);
    ASSERT_TRUE(updatecheck::succeededQuietly(db.writeChangesToFile()));
    db.parseDBFile();
    ASSERT_EQ(db.nbrIPodSongs, 4);
    const QFileInfo musicInfo(music);
    EXPECT_TRUE(musicInfo.isDir() && !musicInfo.isSymLink());
    const QStringList songs = testutil::filesBelow(music);
    ASSERT_EQ(songs.size(), 1);
    EXPECT_FALSE(QFileInfo(QFileInfo(music + QLatin1Char('/') + songs.first()).path()).isSymLink());

    // A music folder that is a link out of the iPod is not followed.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(music).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), music));
    ASSERT_TRUE(db.addSongToWriteList(songToAdd(sources.path(), QStringLiteral("Second"))).succeeded);
    EXPECT_FALSE(db.writeChangesToFile().succeeded);
    EXPECT_EQ(testutil::filesBelow(elsewhere.path()), QStringList());
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}
