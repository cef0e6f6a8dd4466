#include "database/devicesigning.h"

#include "database/hash58.h"
#include "platform/binaryfile.h"
#include "platform/ipodpath.h"
#include "platform/runtimefailure.h"
#include "platform/usbserial.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace {

constexpr qint64 kLargestDeviceFile = 1 << 20;

// The device files keep their keys case-sensitive; a key that is there but empty counts as there.
QHash<QString, QString> readSysInfo(const QByteArray &text)
{
    QHash<QString, QString> values;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            values.insert(QString::fromLatin1(line.left(colon)).trimmed(), QString::fromLatin1(line.mid(colon + 1)).trimmed());
    }
    return values;
}

QHash<QString, QString> readPlist(const QByteArray &text)
{
    static const QRegularExpression entry(
        QStringLiteral(R"(<key>\s*([^<]*?)\s*</key>\s*<(string|integer)>\s*([^<]*?)\s*</\2>)"));
    QHash<QString, QString> values;
    if (text.isEmpty())  // most iPods have no such file: the expression is not even compiled
        return values;
    const QString decoded = QString::fromUtf8(text);
    for (auto match = entry.globalMatch(decoded); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (!values.contains(found.captured(1)))  // the first one: nested dictionaries come later
            values.insert(found.captured(1), found.captured(3));
    }
    return values;
}

QByteArray readDeviceFile(const QString &root, const QString &name)
{
    const auto path = platform::resolveIPodPath(root, QStringLiteral("iPod_Control/Device/") + name);
    if (!path)
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kLargestDeviceFile);
}

SigningScheme schemeOfDBVersion(int dbVersion)
{
    if (dbVersion <= 2)
        return SigningScheme::None;
    switch (dbVersion) {
    case 3: return SigningScheme::Hash58;
    case 4: return SigningScheme::Hash72;
    case 5: return SigningScheme::HashAB;
    default: return SigningScheme::Unknown;
    }
}

SigningScheme schemeOfHeader(const DatabaseHeaderFacts &header)
{
    switch (header.scheme) {
    case 0: break;
    case 1: return SigningScheme::Hash58;
    case 2: return SigningScheme::Hash72;
    case 3: return SigningScheme::HashAB;
    default: return SigningScheme::Unknown;
    }
    if (header.secondScheme == 2)
        return SigningScheme::Hash72;
    if (header.secondScheme == 4)
        return SigningScheme::HashAB;
    if (header.signatureBytesSet)
        return SigningScheme::Hash58;
    if (header.hash72Marker)
        return SigningScheme::Hash72;
    return SigningScheme::None;
}

QString whichIPod(const DeviceSigning &signing)
{
    if (signing.model.isEmpty())
        return QStringLiteral("this iPod");
    return QStringLiteral("this %1 (model %2)").arg(signing.model, signing.modelNumber);
}

QString guidRefusal(const DeviceSigning &signing, const QString &problem)
{
    return QStringLiteral("Tarvex cannot update the database of %1: the iPod shows no music unless the database is "
                          "signed with the iPod's FireWire GUID, and %2. Nothing was changed.\r\n\r\n"
                          "To fix this, add the line \"FirewireGuid: 0x\" followed by the GUID's 16 hex digits to the "
                          "file iPod_Control/Device/SysInfo on the iPod (make the file if it is not there). The 16 digits "
                          "are the first 16 of the iPod's USB serial number, which \"lsusb -v\" shows as iSerial while "
                          "the iPod is connected.")
        .arg(whichIPod(signing), problem);
}

}  // namespace

QString schemeName(SigningScheme scheme)
{
    switch (scheme) {
    case SigningScheme::None: return QStringLiteral("none");
    case SigningScheme::Hash58: return QStringLiteral("hash58");
    case SigningScheme::Hash72: return QStringLiteral("hash72");
    case SigningScheme::HashAB: return QStringLiteral("hashAB");
    case SigningScheme::Unknown: return QStringLiteral("unknown");
    }
    return {};
}

DatabaseHeaderFacts readHeaderFacts(platform::BinaryFile &file, qint64 headerLength)
{
    DatabaseHeaderFacts facts;
    facts.headerLength = headerLength;
    const qint64 readable = std::min(headerLength, file.length());
    if (readable >= 0x10)
        facts.compressed = file.readU32(0x0C) == 2;
    if (readable >= hash58::kSchemeOffset + 2)
        facts.scheme = file.readU16(hash58::kSchemeOffset);
    if (readable >= hash58::kSignatureOffset + hash58::kSignatureLength) {
        const QByteArray signature = file.read(hash58::kSignatureOffset, hash58::kSignatureLength);
        facts.signatureBytesSet = signature.count('\0') != signature.size();
    }
    if (readable >= 0x72)
        facts.secondScheme = file.readU16(0x70);
    if (readable >= 0x74)
        facts.hash72Marker = file.readU16(0x72) == 1;
    return facts;
}

QByteArray guidFromText(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    digits.truncate(16);
    static const QRegularExpression sixteenHex(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    if (!sixteenHex.match(digits).hasMatch())
        return {};
    return QByteArray::fromHex(digits.toLatin1());
}

ModelInfo modelOfNumber(const QString &modelNumber)
{
    struct Model {
        const char *name;
        SigningScheme scheme;
        QStringList numbers;
    };
    static const QList<Model> models = [] {
        QStringList nano6;
        for (int n = 688; n <= 699; ++n)
            nano6.append(QStringLiteral("C%1").arg(n));
        nano6 << QStringLiteral("C525") << QStringLiteral("C526");
        return QList<Model>{
            {"iPod Classic", SigningScheme::Hash58,
             QStringLiteral("B029 B147 B145 B150 B562 B565 C293 C297").split(QLatin1Char(' '))},
            {"iPod nano 3G", SigningScheme::Hash58, QStringLiteral("A978 A980 B249 B253 B257 B261").split(QLatin1Char(' '))},
            {"iPod nano 4G", SigningScheme::Hash58,
             QStringLiteral("B480 B598 B651 B654 B657 B660 B663 B666 B732 B735 B739 B742 B745 B748 B751 B754 B903 B905 "
                            "B907 B909 B911 B913 B915 B917 B918")
                 .split(QLatin1Char(' '))},
            // Its database is compressed and signed beside SQLite files that need hash72.
            {"iPod nano 5G", SigningScheme::Hash72,
             QStringLiteral("C027 C031 C034 C037 C040 C043 C046 C049 C050 C060 C062 C064 C066 C068 C070 C072 C074 C075")
                 .split(QLatin1Char(' '))},
            {"iPod nano 6G", SigningScheme::HashAB, nano6},
        };
    }();
    // "MB029" and "xB029" both name B029: a letter stands before the four characters.
    QString number = modelNumber.trimmed().toUpper();
    if (number.size() == 5 && number.at(0).isLetter())
        number = number.mid(1);
    for (const Model &model : models) {
        if (model.numbers.contains(number))
            return {QString::fromLatin1(model.name), model.scheme};
    }
    return {};
}

DeviceSigning decideDeviceSigning(const QString &ipodRoot, const DatabaseHeaderFacts &header)
{
    DeviceSigning signing;
    const QHash<QString, QString> extended = readPlist(readDeviceFile(ipodRoot, QStringLiteral("SysInfoExtended")));
    const QHash<QString, QString> sysInfo = readSysInfo(readDeviceFile(ipodRoot, QStringLiteral("SysInfo")));

    const QString modelNumber = sysInfo.value(QStringLiteral("ModelNumStr"));
    const ModelInfo model = modelOfNumber(modelNumber);
    if (!model.name.isEmpty()) {
        signing.model = model.name;
        signing.modelNumber = modelNumber;
    }
    bool versionRead = false;
    const int dbVersion = extended.value(QStringLiteral("DBVersion")).toInt(&versionRead);
    if (versionRead)
        signing.scheme = schemeOfDBVersion(dbVersion);
    else if (!model.name.isEmpty())
        signing.scheme = model.scheme;
    else
        signing.scheme = schemeOfHeader(header);
    // A nano 5G says 3 like a Classic, yet needs more than hash58.
    if (model.scheme == SigningScheme::Hash72 && signing.scheme == SigningScheme::Hash58)
        signing.scheme = SigningScheme::Hash72;

    if (signing.scheme == SigningScheme::None)
        return signing;
    if (signing.scheme != SigningScheme::Hash58 || header.compressed) {
        signing.refusal = QStringLiteral("Tarvex cannot update the database of %1: the iPod shows no music unless its "
                                         "database is signed the way this model needs (%2), which Tarvex cannot do. "
                                         "Nothing was changed. Browsing the songs, copying them to the computer and "
                                         "playing them work as usual.")
                              .arg(whichIPod(signing), schemeName(signing.scheme));
        return signing;
    }
    if (header.headerLength < hash58::kShortestHeader) {
        signing.refusal = QStringLiteral("Tarvex cannot update the database of %1: its header is %2 bytes long, too short "
                                         "to carry the signature the iPod needs (at least %3 bytes). Nothing was "
                                         "changed. Let iTunes rewrite the database once, then try again.")
                              .arg(whichIPod(signing))
                              .arg(header.headerLength)
                              .arg(hash58::kShortestHeader);
        return signing;
    }

    // Where SysInfoExtended names a GUID, that one holds, as it does for the iPod's other peers.
    std::optional<QString> guidText;
    if (extended.contains(QStringLiteral("FireWireGUID"))) {
        guidText = extended.value(QStringLiteral("FireWireGUID"));
        signing.guidSource = QStringLiteral("iPod_Control/Device/SysInfoExtended");
    } else if (sysInfo.contains(QStringLiteral("FirewireGuid"))) {
        guidText = sysInfo.value(QStringLiteral("FirewireGuid"));
        signing.guidSource = QStringLiteral("iPod_Control/Device/SysInfo");
    }
    if (guidText) {
        const QByteArray guid = guidFromText(*guidText);
        if (guid.isEmpty()) {
            signing.refusal = guidRefusal(signing, QStringLiteral("the GUID in %1 (\"%2\") is not 16 hex digits")
                                                       .arg(signing.guidSource, guidText->left(40)));
            return signing;
        }
        signing.key = hash58::keyFromGuid(guid);
        return signing;
    }
    const QByteArray guid = guidFromText(platform::usbSerialNumberOf(ipodRoot));
    if (guid.isEmpty()) {
        signing.refusal = guidRefusal(signing, QStringLiteral("Tarvex cannot find it"));
        return signing;
    }
    signing.guidSource = QStringLiteral("the USB serial number");
    signing.key = hash58::keyFromGuid(guid);
    return signing;
}

void applyDeviceSignature(QByteArray &image, const DeviceSigning &signing)
{
    if (!signing.needsSignature())
        return;
    if (!signing.refusal.isEmpty())
        throw platform::RuntimeFailure(platform::ErrorNumber::PathFileAccess, signing.refusal);
    hash58::sign(image, signing.key);
}

QString signatureStateName(SignatureState state)
{
    switch (state) {
    case SignatureState::None: return QStringLiteral("none");
    case SignatureState::Valid: return QStringLiteral("valid");
    case SignatureState::Invalid: return QStringLiteral("invalid");
    case SignatureState::Unverifiable: return QStringLiteral("not checked (no FireWire GUID)");
    }
    return {};
}

SignatureState checkDatabaseSignature(const QString &databasePath, const DeviceSigning &signing)
{
    platform::BinaryFile file(databasePath, platform::BinaryFile::Mode::Read);
    const qint64 signatureEnd = hash58::kSignatureOffset + hash58::kSignatureLength;
    if (file.length() < 8 || file.length() < signatureEnd || file.readU32(4) < signatureEnd)
        return SignatureState::None;
    const QByteArray stored = file.read(hash58::kSignatureOffset, hash58::kSignatureLength);
    if (stored.count('\0') == stored.size())
        return SignatureState::None;
    if (signing.key.isEmpty())
        return SignatureState::Unverifiable;
    return hash58::signatureOf(file, signing.key) == stored ? SignatureState::Valid : SignatureState::Invalid;
}
