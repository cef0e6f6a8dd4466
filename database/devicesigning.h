#pragma once

#include <QByteArray>
#include <QString>

namespace platform {
class BinaryFile;
}

// How an iPod wants its database signed. Older iPods want nothing; the iPod Classic and the nano
// 3G and 4G show an empty library unless the database carries a hash58 signature keyed from the
// iPod's FireWire GUID; later nanos want schemes Tarvex cannot produce.
enum class SigningScheme {
    None,
    Hash58,
    Hash72,     // nano 5G: also needs its compressed database and SQLite files signed
    HashAB,     // nano 6G and 7G
    Unknown,    // the database names a scheme number nobody knows
};

QString schemeName(SigningScheme scheme);

// What the database's own header says about signing, read with the database.
struct DatabaseHeaderFacts {
    qint64 headerLength = 0;
    quint16 scheme = 0;             // at 0x30
    quint16 secondScheme = 0;       // at 0x70
    bool signatureBytesSet = false; // anything but zero in the hash58 field
    bool hash72Marker = false;      // 01 00 at 0x72
    bool compressed = false;        // 2 at 0x0C: the body is zlib-compressed (iTunesCDB)
};
DatabaseHeaderFacts readHeaderFacts(platform::BinaryFile &file, qint64 headerLength);

// The decision for one iPod, made once per read of its database.
struct DeviceSigning {
    SigningScheme scheme = SigningScheme::None;
    QString model;        // "iPod Classic", "iPod nano 4G"... where known
    QString modelNumber;  // "B029"... where known
    QByteArray key;       // the hash58 key, when the scheme is hash58 and the GUID was found
    QString guidSource;   // where the GUID came from, for information
    // Why this iPod's database cannot be updated; empty when it can.
    QString refusal;

    bool needsSignature() const { return scheme != SigningScheme::None; }
};

// Decides from, in this order, iPod_Control/Device/SysInfoExtended (DBVersion), SysInfo
// (ModelNumStr), and as a hint the database's own header. For hash58 it finds the GUID in
// SysInfoExtended (FireWireGUID), else SysInfo (FirewireGuid), else the serial number of the
// USB device the iPod is mounted from.
DeviceSigning decideDeviceSigning(const QString &ipodRoot, const DatabaseHeaderFacts &header);

// The 8 GUID bytes of a text of hex digits ("0x000A27001A26973B" or without the prefix), in the
// order written; empty when it does not start with 16 hex digits.
QByteArray guidFromText(const QString &text);

// The model of an Apple model number ("MB029", "xB029" or "B029"): its name and its scheme;
// an empty name for a number not in the table.
struct ModelInfo {
    QString name;
    SigningScheme scheme = SigningScheme::None;
};
ModelInfo modelOfNumber(const QString &modelNumber);

// Signs a complete new database image the way the iPod needs it; unchanged for an iPod that
// needs no signature. Throws RuntimeFailure with the refusal for an iPod whose database Tarvex
// cannot sign, so that nothing is put in place.
void applyDeviceSignature(QByteArray &image, const DeviceSigning &signing);

enum class SignatureState { None, Valid, Invalid, Unverifiable };
QString signatureStateName(SignatureState state);
// Whether the database file's signature holds for this iPod: None when it carries none.
SignatureState checkDatabaseSignature(const QString &databasePath, const DeviceSigning &signing);
