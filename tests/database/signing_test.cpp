// Signed databases (iPod Classic, nano 3G and 4G): the key and the signature against the published
// vectors, which signature an iPod needs and where its GUID comes from, and updates of iPods whose
// database libgpod (an independent signer) signed.
#include "database/clsITunesDB.h"
#include "database/devicesigning.h"
#include "database/hash58.h"
#include "database/sha1.h"
#include "database/updateguard.h"
#include "platform/binaryfile.h"
#include "platform/usbserial.h"
#include "tests/support/testutil.h"
#include "tests/support/updatecheck.h"
#include "tools/gpodpeer/gpodpeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <iostream>

namespace {

const QString kGuid1 = QStringLiteral("000A27001A26973B");
const QByteArray kKey1 = QByteArray::fromHex("160d2268db538cb34bf7e615da38b7fe7c2019c2");
const QString kGuid2 = QStringLiteral("000A270013E10993");
const QByteArray kKey2 = QByteArray::fromHex("88604a83feac763c1dd644e434f9eea4546a9638");

QString extendedPlist(const QString &entries)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "\t<key>SerialNumber</key>\n\t<string>YM7340A1Y5X</string>\n%1</dict>\n</plist>\n")
        .arg(entries);
}

QString plistGuid(const QString &guid)
{
    return QStringLiteral("\t<key>FireWireGUID</key>\n\t<string>%1</string>\n").arg(guid);
}

QString plistDBVersion(int version)
{
    return QStringLiteral("\t<key>DBVersion</key>\n\t<integer>%1</integer>\n").arg(version);
}

void writeDeviceFile(const QString &root, const QString &name, const QString &text)
{
    testutil::writeFile(root + QStringLiteral("/iPod_Control/Device/") + name, text.toUtf8());
}

quint16 u16At(const QByteArray &bytes, qint64 at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }

// The lookups read a made-up sysfs and mount table for the test's life: empty unless filled.
class MadeUpSystem {
public:
    MadeUpSystem()
    {
        platform::setSystemTables({m_dir.path() + QStringLiteral("/sys"), m_dir.path() + QStringLiteral("/mountinfo")});
        QDir(m_dir.path()).mkpath(QStringLiteral("sys/class/block"));
        testutil::writeFile(m_dir.path() + QStringLiteral("/mountinfo"), QByteArray());
    }
    ~MadeUpSystem() { platform::setSystemTables({}); }

    // An iPod mounted at `mountPoint` from /dev/<partition>, a partition of a USB disk whose USB
    // device has `serial`; the root hub above it has a serial of its own.
    void plugIn(const QString &mountPoint, const QString &partition, const QString &serial)
    {
        const QString hub = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1");
        const QString device = hub + QStringLiteral("/1-2");
        const QString block = device + QStringLiteral("/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdz/") + partition;
        const QString sys = m_dir.path() + QStringLiteral("/sys/");
        QDir().mkpath(sys + block);
        testutil::writeFile(sys + hub + QStringLiteral("/idVendor"), "1d6b\n");
        testutil::writeFile(sys + hub + QStringLiteral("/serial"), "0000:00:14.0\n");
        testutil::writeFile(sys + device + QStringLiteral("/idVendor"), "05ac\n");
        testutil::writeFile(sys + device + QStringLiteral("/serial"), serial.toLatin1() + '\n');
        QFile::link(QStringLiteral("../../") + block, sys + QStringLiteral("class/block/") + partition);
        mount(mountPoint, QStringLiteral("/dev/") + partition, QStringLiteral("vfat"));
    }

    void mount(const QString &mountPoint, const QString &source, const QString &type)
    {
        QFile table(m_dir.path() + QStringLiteral("/mountinfo"));
        ASSERT_TRUE(table.open(QIODevice::Append));
        table.write(QStringLiteral("1%1 25 8:34 / %2 rw,relatime shared:1 - %3 %4 rw\n")
                        .arg(++m_mounts)
                        .arg(QFileInfo(mountPoint).canonicalFilePath(), type, source)
                        .toUtf8());
    }

private:
    QTemporaryDir m_dir;
    int m_mounts = 0;
};

// The smallest header a signed database has, as the published vector lays it out.
QByteArray vectorImage()
{
    QByteArray image(0xBC, '\0');
    const quint32 fields[] = {0x6462686d /* "mhbd" */, 0xBC, 0xBC, 1, 0x19, 0};
    for (int i = 0; i < 6; ++i)
        qToLittleEndian(fields[i], image.data() + 4 * i);
    for (int i = 0; i < 8; ++i)
        image[0x18 + i] = static_cast<char>(i + 1);
    return image;
}

}  // namespace

// The signing SHA-1 (the processor's SHA instructions where it has them) must give QtCore's digests
// for every length around the block and padding edges, however the data is handed over.
TEST(Sha1, sameDigestsAsQtCoreForEveryLengthAndPiecing)
{
    std::cout << "SHA instructions used: " << (Sha1::usesShaInstructions() ? "yes" : "no") << std::endl;
    Sha1 abc;
    abc.addData(QByteArray("abc"));
    EXPECT_EQ(abc.result().toHex(), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));

    QByteArray data((1 << 20) + 77, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 131) ^ (i >> 9));
    const qsizetype lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, data.size()};
    const qsizetype pieces[] = {1, 7, 63, 64, 65, 4096};
    const QByteArray key = QByteArray::fromHex("160d2268db538cb34bf7e615da38b7fe7c2019c2");
    for (const qsizetype length : lengths) {
        const QByteArray message = data.left(length);
        const QByteArray expected = QCryptographicHash::hash(message, QCryptographicHash::Sha1);
        const QByteArray expectedMac = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
        for (const qsizetype piece : pieces) {
            if (length > 4096 && piece < 63)
                continue;
            SCOPED_TRACE(testing::Message() << "length " << length << ", pieces of " << piece);
            Sha1 sha1;
            HmacSha1 mac(key);
            for (qsizetype at = 0; at < length; at += piece) {
                const qsizetype count = std::min(piece, length - at);
                sha1.addData(message.constData() + at, count);
                mac.addData(message.constData() + at, count);
            }
            EXPECT_EQ(sha1.result().toHex(), expected.toHex());
            EXPECT_EQ(mac.result().toHex(), expectedMac.toHex());
        }
    }
    // A key longer than a block is hashed first.
    const QByteArray longKey(100, 'k');
    HmacSha1 longKeyMac(longKey);
    longKeyMac.addData(data.left(300));
    EXPECT_EQ(longKeyMac.result(), QMessageAuthenticationCode::hash(data.left(300), longKey, QCryptographicHash::Sha1));
}

TEST(Hash58, keysFromThePublishedGuids)
{
    const struct {
        QString guid;
        QByteArray key;
    } cases[] = {{kGuid1, kKey1}, {kGuid2, kKey2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.guid.toStdString());
        EXPECT_EQ(hash58::keyFromGuid(guidFromText(c.guid)).toHex(), c.key.toHex());
    }
}

TEST(Hash58, signatureOfThePublishedHeader)
{
    const QByteArray unsignedImage = vectorImage();
    QByteArray image = unsignedImage;
    hash58::sign(image, kKey1);
    EXPECT_EQ(image.mid(hash58::kSignatureOffset, 20).toHex(), QByteArray("a74425a3b5a71f7ebf474d6174c9d2c0a600649b"));
    EXPECT_EQ(u16At(image, 0x30), 1);
    // Nothing else changes: the id stays as it was.
    QByteArray expected = unsignedImage;
    expected[0x30] = 1;
    expected.replace(hash58::kSignatureOffset, 20, image.mid(hash58::kSignatureOffset, 20));
    EXPECT_EQ(image.toHex(), expected.toHex());
    EXPECT_EQ(hash58::signatureOf(image, kKey1), image.mid(hash58::kSignatureOffset, 20));

    // The id, the 20 bytes at 0x32 and the signature itself count as zero; every other byte counts.
    const struct {
        const char *name;
        qint64 offset;
        bool counts;
    } bytes[] = {{"id", 0x1C, false}, {"unknown field", 0x40, false}, {"signature", 0x60, false},
                 {"timezone", 0x6C, true}, {"last byte", 0xBB, true}, {"total length", 0x08, true}};
    for (const auto &b : bytes) {
        SCOPED_TRACE(b.name);
        QByteArray changed = image;
        changed[b.offset] = static_cast<char>(changed[b.offset] ^ 0x5A);
        EXPECT_EQ(hash58::signatureOf(changed, kKey1) != hash58::signatureOf(image, kKey1), b.counts);
    }
}

TEST(Hash58, aLargeFileIsSignedWhole)
{
    // Longer than any piece the file is read in, so that a signature over only its start shows.
    QByteArray image = vectorImage();
    image.resize(3 * (1 << 20) + 77);
    for (qsizetype i = 0xBC; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7);
    QByteArray inMemory = image;
    hash58::sign(inMemory, kKey2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    testutil::writeFile(path, image);
    {
        platform::BinaryFile file(path, platform::BinaryFile::Mode::ReadWrite);
        hash58::sign(file, kKey2);
    }
    EXPECT_EQ(testutil::readFile(path), inMemory);
    QByteArray tailChanged = inMemory;
    tailChanged[tailChanged.size() - 1] = static_cast<char>(tailChanged.back() ^ 1);
    EXPECT_NE(hash58::signatureOf(tailChanged, kKey2), inMemory.mid(hash58::kSignatureOffset, 20));
}

TEST(DeviceSigning, guidTexts)
{
    const struct {
        const char *text;
        QByteArray bytes;
    } cases[] = {
        {"0x000A27001A26973B", QByteArray::fromHex("000A27001A26973B")},
        {"0X000a27001a26973b", QByteArray::fromHex("000A27001A26973B")},
        {"000A27001A26973B", QByteArray::fromHex("000A27001A26973B")},
        {" 000A27001A26973B\r", QByteArray::fromHex("000A27001A26973B")},
        {"000A27001A26973B9F2C", QByteArray::fromHex("000A27001A26973B")},  // a USB serial: its first 16 digits
        {"0x000A27001A2697", {}},
        {"000A27001A26973G", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(guidFromText(QString::fromLatin1(c.text)).toHex(), c.bytes.toHex());
    }
}

TEST(DeviceSigning, modelNumbers)
{
    const struct {
        const char *number;
        const char *name;
        SigningScheme scheme;
    } cases[] = {
        {"xB029", "iPod Classic", SigningScheme::Hash58},   {"MB029", "iPod Classic", SigningScheme::Hash58},
        {"C297", "iPod Classic", SigningScheme::Hash58},    {"MA978", "iPod nano 3G", SigningScheme::Hash58},
        {"MB918", "iPod nano 4G", SigningScheme::Hash58},   {"MC027", "iPod nano 5G", SigningScheme::Hash72},
        {"MC693", "iPod nano 6G", SigningScheme::HashAB},   {"MA450", "", SigningScheme::None},
        {"", "", SigningScheme::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const ModelInfo model = modelOfNumber(QString::fromLatin1(c.number));
        EXPECT_EQ(model.name, QString::fromLatin1(c.name));
        EXPECT_EQ(model.scheme, c.scheme);
    }
}

TEST(DeviceSigning, decidedFromTheDeviceFilesThenTheHeader)
{
    DatabaseHeaderFacts unsignedHeader;
    unsignedHeader.headerLength = 0xF4;
    DatabaseHeaderFacts signedHeader = unsignedHeader;
    signedHeader.scheme = 1;
    signedHeader.signatureBytesSet = true;
    DatabaseHeaderFacts shortHeader;
    shortHeader.headerLength = 0x68;
    const QString classic = QStringLiteral("ModelNumStr: xB029\n");

    const struct {
        const char *name;
        QString sysInfo;
        QString extended;
        DatabaseHeaderFacts header;
        SigningScheme scheme;
        QString model;
        QByteArray key;
        QString refusalHas;  // empty: no refusal
    } cases[] = {
        {"SysInfo: a Classic and its GUID", classic + QStringLiteral("FirewireGuid: 0x") + kGuid1 + QLatin1Char('\n'), {},
         unsignedHeader, SigningScheme::Hash58, QStringLiteral("iPod Classic"), kKey1, {}},
        {"SysInfoExtended decides, and its GUID is the one", QStringLiteral("FirewireGuid: 0x") + kGuid1,
         extendedPlist(plistDBVersion(3) + plistGuid(kGuid2)), unsignedHeader, SigningScheme::Hash58, {}, kKey2, {}},
        {"DBVersion 2 wants nothing, whatever the header says", {}, extendedPlist(plistDBVersion(2)), signedHeader,
         SigningScheme::None, {}, {}, {}},
        {"a nano 5G says 3 yet needs more", QStringLiteral("ModelNumStr: MC027\nFirewireGuid: 0x") + kGuid1,
         extendedPlist(plistDBVersion(3) + plistGuid(kGuid1)), unsignedHeader, SigningScheme::Hash72,
         QStringLiteral("iPod nano 5G"), {}, QStringLiteral("this iPod nano 5G (model MC027)")},
        {"a nano 6G by its model alone", QStringLiteral("ModelNumStr: MC693\n"), {}, unsignedHeader,
         SigningScheme::HashAB, QStringLiteral("iPod nano 6G"), {}, QStringLiteral("Browsing the songs")},
        {"the header's hint alone, no GUID anywhere", {}, {}, signedHeader, SigningScheme::Hash58, {}, {},
         QStringLiteral("\"FirewireGuid: 0x\"")},
        {"a GUID that is not 16 digits", classic + QStringLiteral("FirewireGuid: 0x12345\n"), {}, unsignedHeader,
         SigningScheme::Hash58, QStringLiteral("iPod Classic"), {}, QStringLiteral("is not 16 hex digits")},
        {"a header too short for the signature", classic + QStringLiteral("FirewireGuid: 0x") + kGuid1, {}, shortHeader,
         SigningScheme::Hash58, QStringLiteral("iPod Classic"), {}, QStringLiteral("too short")},
        {"an older iPod with an unsigned database", QStringLiteral("ModelNumStr: MA450\n"), {}, unsignedHeader,
         SigningScheme::None, {}, {}, {}},
        {"no device files, unsigned database", {}, {}, unsignedHeader, SigningScheme::None, {}, {}, {}},
    };
    MadeUpSystem system;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempIPod ipod;
        if (!c.sysInfo.isEmpty())
            writeDeviceFile(ipod.root(), QStringLiteral("SysInfo"), c.sysInfo);
        if (!c.extended.isEmpty())
            writeDeviceFile(ipod.root(), QStringLiteral("SysInfoExtended"), c.extended);
        const DeviceSigning signing = decideDeviceSigning(ipod.root(), c.header);
        EXPECT_EQ(signing.scheme, c.scheme);
        EXPECT_EQ(signing.model, c.model);
        EXPECT_EQ(signing.key.toHex(), c.key.toHex());
        if (c.refusalHas.isEmpty())
            EXPECT_TRUE(signing.refusal.isEmpty()) << signing.refusal.toStdString();
        else
            EXPECT_TRUE(signing.refusal.contains(c.refusalHas)) << signing.refusal.toStdString();
    }
}

TEST(DeviceSigning, usbSerialNumberThroughSysfs)
{
    MadeUpSystem system;
    QTemporaryDir ipod, card, image;
    system.plugIn(ipod.path(), QStringLiteral("sdz2"), kGuid1 + QStringLiteral("9F2C"));
    system.mount(card.path(), QStringLiteral("/dev/mmcblk0p1"), QStringLiteral("vfat"));  // no such device in sysfs
    system.mount(image.path(), QStringLiteral("fusefat"), QStringLiteral("fuse.fusefat"));
    EXPECT_EQ(platform::usbSerialNumberOf(ipod.path()), kGuid1 + QStringLiteral("9F2C"));
    EXPECT_EQ(platform::usbSerialNumberOf(ipod.path() + QStringLiteral("/iPod_Control")), kGuid1 + QStringLiteral("9F2C"));
    EXPECT_EQ(platform::usbSerialNumberOf(card.path()), QString());
    EXPECT_EQ(platform::usbSerialNumberOf(image.path()), QString());
}
